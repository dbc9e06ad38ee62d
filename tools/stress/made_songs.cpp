/*
 * Makes the bytes of a varied XM song from its number alone. made_song seeds one Sequence and
 * passes it by reference to instrument, envelope and cell, so each draw moves the state for all
 * later ones. The order of the draws is therefore part of the result: adding, dropping or moving
 * one changes the rest of the song. Counts are drawn before what depends on them, and xm_write
 * turns the finished module into bytes.
 */
#include "tools/stress/made_songs.h"

#include "tools/xm_writer/xm_writer.h"

namespace {

// A linear congruential sequence (Numerical Recipes' constants), its better
// mixed upper bits.
struct Sequence {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves a number below 2^24.
    return state >> 8;
  }
  // Gives 0 to n - 1; n must be above 0, or the remainder divides by zero.
  int pick(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

XmEnvelope envelope(Sequence& random) {
  XmEnvelope e;
  // Times stay in rising order whatever is drawn: 0, 4 to 15, 20 to 39, 60. Braces evaluate their
  // items left to right, which fixes the order of the draws.
  e.points = {{0, 64}, {static_cast<uint16_t>(4 + random.pick(12)), static_cast<uint16_t>(random.pick(65))},
              {static_cast<uint16_t>(20 + random.pick(20)), static_cast<uint16_t>(random.pick(65))}, {60, 0}};
  e.on = true;
  e.sustain_on = random.pick(2) == 0;
  e.sustain = 1;
  e.loop_on = random.pick(2) == 0;
  e.loop_start = 1;
  e.loop_end = 2;
  return e;
}

XmInstrument instrument(Sequence& random, int kind) {
  const XmSampleFormat formats[] = {XmSampleFormat::pcm8, XmSampleFormat::pcm16, XmSampleFormat::adpcm};
  // Kinds 0, 1 and 2 cover the three formats, and a song has at least three instruments, so each
  // format occurs in it.
  const XmSampleFormat format = formats[kind % 3];
  const int peak = format == XmSampleFormat::pcm16 ? 12000 + random.pick(16000) : 40 + random.pick(80);
  XmSample sample = kind % 2 == 0 ? xm_sine_sample(static_cast<uint32_t>(32 + random.pick(200)), peak, format)
                                  : xm_square_sample(static_cast<uint32_t>(16 + random.pick(100)), peak, format);
  sample.loop = static_cast<XmLoop>(random.pick(3));
  // The loop starts in the first half and runs to the end: with 100 values, a start of 30 gives a
  // length of 70.
  sample.loop_start = static_cast<uint32_t>(random.pick(static_cast<int>(sample.data.size()) / 2));
  sample.loop_length = static_cast<uint32_t>(sample.data.size()) - sample.loop_start;
  sample.finetune = static_cast<int8_t>(random.pick(256) - 128);
  sample.relative_note = static_cast<int8_t>(random.pick(25) - 12);
  sample.panning = static_cast<uint8_t>(random.pick(256));
  XmInstrument ins = xm_instrument(sample);
  ins.volume_envelope = envelope(random);
  ins.panning_envelope = envelope(random);
  ins.fadeout = static_cast<uint16_t>(random.pick(0x0800));
  ins.vibrato_type = static_cast<uint8_t>(random.pick(4));
  ins.vibrato_sweep = static_cast<uint8_t>(random.pick(32));
  ins.vibrato_depth = static_cast<uint8_t>(random.pick(16));
  ins.vibrato_rate = static_cast<uint8_t>(random.pick(64));
  return ins;
}

XmCell cell(Sequence& random, int instruments) {
  XmCell c;
  // Two cells in three get a note: one in eight of those is 97, the key-off, and the others are 25
  // to 72.
  if (random.pick(3) != 0) c.note = static_cast<uint8_t>(random.pick(8) == 0 ? 97 : 25 + random.pick(48));
  c.instrument = static_cast<uint8_t>(1 + random.pick(instruments));
  if (random.pick(2) == 0) c.volume = static_cast<uint8_t>(0x10 + random.pick(0xF0));
  if (random.pick(2) == 0) {
    // Every effect but the ones that move the song (B, D, the pattern loop
    // and delay) or change its speed: the orders decide the song's course.
    do c.effect = static_cast<uint8_t>(random.pick(36));
    while (c.effect == xm_fx('B') || c.effect == xm_fx('D') || c.effect == xm_fx('F'));
    c.effect_param = static_cast<uint8_t>(random.pick(256));
    // Clearing the high digit turns E63 into E03, so neither a pattern loop nor a delay remains.
    if (c.effect == xm_fx('E') && (c.effect_param >> 4 == 6 || c.effect_param >> 4 == 0xE)) c.effect_param &= 0x0F;
  }
  return c;
}

}  // namespace

std::vector<uint8_t> made_song(int k) {
  Sequence random{0x5EED0000u + static_cast<uint32_t>(k)};
  XmModule m;
  m.name = "made " + std::to_string(k);
  m.channels = static_cast<uint16_t>(2 + random.pick(31));
  m.flags = static_cast<uint16_t>(k % 2);
  m.speed = static_cast<uint16_t>(2 + random.pick(6));
  m.bpm = static_cast<uint16_t>(90 + random.pick(110));
  const int instruments = 3 + random.pick(3);
  for (int n = 0; n < instruments; ++n) m.instruments.push_back(instrument(random, n));
  const int patterns = 2 + random.pick(3);
  for (int p = 0; p < patterns; ++p) {
    XmPattern pattern = xm_pattern(static_cast<uint16_t>(16 + random.pick(49)));
    for (int r = 0; r < pattern.rows; ++r)
      for (int c = 0; c < m.channels; ++c) pattern.set(r, c, cell(random, instruments));
    m.patterns.push_back(pattern);
  }
  m.orders.clear();
  // The limit is drawn anew before each pass, so the list ends at 3 to 8 orders.
  for (int o = 0; o < 3 + random.pick(6); ++o) m.orders.push_back(static_cast<uint8_t>(random.pick(patterns)));
  m.restart_position = static_cast<uint16_t>(random.pick(static_cast<int>(m.orders.size())));
  // The last pattern ends in a jump back to an earlier order, on its last row.
  XmPattern& last = m.patterns[m.orders.back()];
  // Only the effect changes; the cell keeps its note, instrument and volume.
  XmCell jump = last.get(last.rows - 1, 0);
  jump.effect = xm_fx('B');
  jump.effect_param = static_cast<uint8_t>(random.pick(static_cast<int>(m.orders.size())));
  last.set(last.rows - 1, 0, jump);
  return xm_write(m);
}
