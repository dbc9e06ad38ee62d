/*
 * Builds the module in memory with the XM writer's helpers: three instruments first, then three
 * patterns and an order list that refers to patterns by index. The version is only stored in the
 * module, so the song's content is the same whichever one is asked for.
 */
#include "tests/support/layout_song.h"

XmModule layout_song(uint16_t version) {
  XmModule m;
  m.version = version;
  m.name = "every layout";
  m.channels = 5;
  m.speed = 3;
  m.bpm = 140;
  XmInstrument lead = xm_instrument(xm_sine_sample(64, 100));
  lead.volume_envelope.points = {{0, 64}, {10, 20}, {30, 50}};
  lead.volume_envelope.on = true;
  lead.fadeout = 0x200;
  // Stands between two instruments with samples, so a reader that mishandles it misplaces kit.
  XmInstrument silent;  // no samples
  XmSample wide = xm_square_sample(48, 12000, XmSampleFormat::pcm16);
  wide.loop = XmLoop::pingpong;
  XmSample packed = xm_sine_sample(33, 90, XmSampleFormat::adpcm);
  packed.loop = XmLoop::none;
  XmInstrument kit = xm_instrument(wide);
  kit.samples.push_back(packed);
  kit.samples.push_back(xm_square_sample(20, 60));
  // Neighbouring keys use different samples: 0, 1, 2, then 0 again.
  for (int n = 0; n < 96; ++n) kit.sample_map[n] = static_cast<uint8_t>(n % 3);
  m.instruments = {lead, silent, kit};

  XmPattern verse = xm_pattern(32);
  for (int row = 0; row < verse.rows; ++row)
    for (int channel = 0; channel < m.channels; ++channel) {
      if ((row + channel) % 3 != 0) continue;
      // Notes stay within 37 to 72: row 1, channel 2 gives 37 + 19 = 56.
      const uint8_t note = static_cast<uint8_t>(37 + (row * 5 + channel * 7) % 36);
      const uint8_t instrument = static_cast<uint8_t>(1 + (row + channel) % 3);
      verse.set(row, channel, {note, instrument, static_cast<uint8_t>(0x20 + row), xm_fx(channel % 2 ? '4' : 'A'),
                               0x34});
    }
  XmPattern empty = xm_pattern(16);
  empty.packing = XmPacking::empty;
  XmPattern tail = xm_pattern(256);  // the most rows that version 0x0102 can store
  tail.set(0, 0, xm_cell("C-5", 3));
  tail.set(200, 4, xm_cell("G-4", 1, 0, xm_fx('D'), 0));
  m.patterns = {verse, empty, tail};
  m.orders = {0, 1, 2, 3, 0};  // pattern 3 is not stored: the loader adds it
  return m;
}
