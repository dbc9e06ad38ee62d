// Starting points for the fuzzers: small modules that between them use every
// sample format and loop kind, both envelopes with sustain and loop, every
// effect number and every volume-column kind.
#include <random>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/support/costly_modules.h"
#include "tests/support/layout_song.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int effect_numbers = 36;  // tracker letters 0..9, A..Z

XmEnvelope envelope(bool loops) {
  XmEnvelope e;
  e.points = {{0, 64}, {8, 32}, {16, 48}, {40, 0}};
  e.on = true;
  e.sustain_on = true;
  e.sustain = 1;
  e.loop_on = loops;
  e.loop_start = 1;
  e.loop_end = 2;
  return e;
}

XmInstrument enveloped(XmSample sample, bool loops) {
  XmInstrument ins = xm_instrument(sample);
  ins.volume_envelope = envelope(loops);
  ins.panning_envelope = envelope(!loops);
  ins.fadeout = 0x0400;
  ins.vibrato_type = 1;
  ins.vibrato_sweep = 8;
  ins.vibrato_depth = 4;
  ins.vibrato_rate = 16;
  return ins;
}

XmSample looping(XmSample s, XmLoop loop) {
  s.loop = loop;
  s.loop_start = 0;
  s.loop_length = static_cast<uint32_t>(s.data.size());
  return s;
}

// Three instruments: 8-bit forward, 16-bit ping-pong, ADPCM without a loop.
void add_instruments(XmModule& m) {
  m.instruments.push_back(enveloped(xm_sine_sample(32, 100), true));
  m.instruments.push_back(enveloped(looping(xm_square_sample(64, 20000, XmSampleFormat::pcm16), XmLoop::pingpong), false));
  XmSample adpcm = xm_sine_sample(33, 90, XmSampleFormat::adpcm);
  adpcm.loop = XmLoop::none;
  m.instruments.push_back(xm_instrument(adpcm));
}

// Row r of channel c: a note every other row, the effects in turn with a
// parameter that sweeps both nibbles, the volume column in turn.
XmCell effect_cell(int r, int c, int step) {
  const int n = r * 4 + c + step;
  XmCell cell;
  if ((r + c) % 2 == 0) cell.note = static_cast<uint8_t>(37 + n % 24);  // C-3 up to B-4
  if (r % 5 == 3) cell.note = 97;                                         // key off
  cell.instrument = static_cast<uint8_t>(1 + n % 3);
  cell.volume = static_cast<uint8_t>(0x10 + (n * 0x13) % 0xF0);           // every column kind in turn
  cell.effect = static_cast<uint8_t>(n % effect_numbers);
  cell.effect_param = static_cast<uint8_t>((n * 0x37) & 0xFF);
  if (cell.effect == xm_fx('B') || cell.effect == xm_fx('D')) cell.effect_param &= 0x03;  // jumps stay near
  if (cell.effect == xm_fx('F')) cell.effect_param = static_cast<uint8_t>(1 + n % 8);      // speeds, not tempos
  return cell;
}

XmModule effects_module(uint16_t flags, int step) {
  XmModule m;
  m.name = "effects";
  m.flags = flags;
  add_instruments(m);
  for (int p = 0; p < 2; ++p) {
    XmPattern pattern = xm_pattern(32);
    for (int r = 0; r < pattern.rows; ++r)
      for (int c = 0; c < m.channels; ++c) pattern.set(r, c, effect_cell(r, c, step + p * 128));
    m.patterns.push_back(pattern);
  }
  m.orders = {0, 1, 0, 2};  // pattern 2 is not stored: the loader makes it
  m.restart_position = 1;
  return m;
}

// Many channels, unpacked and empty patterns, a slow and a fast tempo.
XmModule wide_module() {
  XmModule m;
  m.name = "wide";
  m.channels = 32;
  m.bpm = 255;
  m.speed = 2;
  add_instruments(m);
  XmPattern unpacked = xm_pattern(8);
  unpacked.packing = XmPacking::unpacked;
  for (int r = 0; r < unpacked.rows; ++r)
    for (int c = 0; c < m.channels; ++c) unpacked.set(r, c, xm_cell(c % 2 ? "C-5" : "G-2", static_cast<uint8_t>(1 + c % 3), 0x40));
  XmPattern empty = xm_pattern(16);
  empty.packing = XmPacking::empty;
  m.patterns = {unpacked, empty};
  m.orders = {0, 1, 0};
  return m;
}


// The script ahead of a module for fuzz_song (see fuzz_entries.h): the rate,
// one pass of the tracker rules, and calls of every kind.
std::vector<uint8_t> song_script(uint32_t rate, const std::vector<uint8_t>& module) {
  const uint32_t code = rate - 7999;  // the rate's three bytes: fuzz_song adds 7,999
  const uint8_t calls[][4] = {
      {0, 0x3E, 0x90, 0},     // 16-bit render, 1,001 frames
      {1, 0x22, 0xB0, 0},     // float render, 555 frames
      {2, 0x40, 0x00, 0},     // seek to a quarter of the song
      {0, 0x7F, 0xF0, 0},     // 16-bit render, 2,047 frames
      {4, 1, 0, 0},           // channel 0 muted
      {5, 48, 0, 0},          // master volume 48
      {6, 0, 3, 1},           // the queries, cell at pattern 0, row 3, channel 1
      {7, 1, 0, 0},           // the time of order 1
      {1, 0x7F, 0xF0, 0},     // float render, 2,047 frames
      {3, 2, 1, 0},           // order 1, row 0
      {6, 1, 0, 0},           // the queries again
  };

  std::vector<uint8_t> bytes = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                                static_cast<uint8_t>(code >> 16), 0, static_cast<uint8_t>(std::size(calls))};
  for (const auto& call : calls) bytes.insert(bytes.end(), call, call + 4);
  bytes.insert(bytes.end(), module.begin(), module.end());
  return bytes;
}

}  // namespace

std::vector<FuzzSeed> fuzz_seed_modules() {
  return {
      {"effects_linear.xm", xm_write(effects_module(1, 0))},
      {"effects_amiga.xm", xm_write(effects_module(0, 1))},
      {"wide.xm", xm_write(wide_module())},
      // Shapes that once cost more than their size: a huge pattern with one
      // byte of data, thousands of empty patterns, a tick a frame, a file cut
      // inside a huge pattern with headers of 4 GB samples after it.
      {"long_pattern_cut_short.xm", xm_write(costly_long_pattern_cut_short())},
      {"empty_patterns.xm", xm_write(costly_empty_patterns(2000))},
      {"fast_tempo.xm", xm_write(costly_fast_tempo())},
      {"cut_inside_a_huge_pattern.xm", xm_write(costly_cut_inside_a_huge_pattern(1000))},
      // The older layouts: instruments first, sample data last.
      {"layout_0102.xm", xm_write(layout_song(0x0102))},
      {"layout_0103.xm", xm_write(layout_song(0x0103))},
  };
}

std::vector<FuzzSeed> fuzz_seed_sequencer_inputs() {
  std::vector<FuzzSeed> seeds;
  std::minstd_rand random(1);  // fixed: the same seeds on every machine
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> bytes(256 << k);  // 256, 512, 1024 and 2048 bytes
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    seeds.push_back({"random_" + std::to_string(bytes.size()), bytes});
  }
  return seeds;
}

std::vector<FuzzSeed> fuzz_seed_song_inputs() {
  std::vector<FuzzSeed> seeds;
  const uint32_t rates[] = {44100, 48000, 8000, 192000, 22050};
  size_t k = 0;
  for (const FuzzSeed& module : fuzz_seed_modules()) {
    // Patterns of 65,535 rows cost the measuring run at opening seconds under
    // the sanitizers: they seed the loader's targets only.
    if (module.name.find("pattern") != std::string::npos) continue;
    const uint32_t rate = rates[k++ % std::size(rates)];
    seeds.push_back({"script_" + std::to_string(rate) + "_" + module.name, song_script(rate, module.bytes)});
  }
  return seeds;
}
