// Hostile bytes through the loader and the block renderer, and hostile
// pattern data, effects and envelopes through well-formed modules.
#include "tests/fuzz/fuzz_entries.h"

#include <algorithm>

#include "player/channel.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song_flow.h"
#include "tests/support/program_song.h"
#include "tools/xm_writer/xm_writer.h"

using namespace player;

namespace {

// The sequencer's modules play 6 x 1024 frames, 0.14 s at 44,100 frames a
// second, or fewer blocks once 256 ticks have passed: enough for the first
// rows at the common tempos and for every row at the fast ones, at more than
// ten times the pace of two seconds (at a tick a frame, one block). Arbitrary
// bytes play one block and no dry run: what they search is the loader, and
// the dry run of a song that never ends (up to 2^20 rows) would cost ten
// times the loading.
constexpr int render_blocks = 6;
constexpr int load_blocks = 1;
constexpr int render_ticks = 256;
int ticks_rendered;
const SongFlow* flow;     // the song's dry run, held against the rows the sequencer plays
const char* flow_fault;

// Each row the sequencer starts within the first pass lies in an order the
// dry run reached no later; where the first pass ends, the sequencer is at
// the position the dry run returned to.
void count_tick(uint64_t frames_before, int32_t tick_before) {
  ++ticks_rendered;
  if (flow == nullptr || tick_before != 0 || flow_fault != nullptr) return;
  if (!flow->ends || frames_before < flow->first_pass_frames) {
    if (flow->order_frames[module.order] > frames_before) flow_fault = "a row in an order the dry run reached later or never";
  } else if (frames_before == flow->first_pass_frames &&
             (module.order != flow->return_order || module.row != flow->return_row)) {
    flow_fault = "the first pass ends elsewhere than the dry run says";
  }
}
constexpr uint32_t volume_steps = 65;        // volumes 0..64
constexpr uint32_t full_volume = 64;

// What must hold after every block: the song inside its orders and its
// pattern, voices inside their samples, volumes inside 0..64.
const char* broken_rule() {
  const int32_t orders = std::max(sequencer_order_count(module), 1);
  if (module.order < 0 || module.order >= orders) return "song order outside the order table";
  // An order naming no pattern (possible only past the song's length) plays one empty row.
  const uint8_t number = module.order_table[module.order];
  const int32_t rows = number < module.pattern_count ? module.patterns[number].row_count : 1;
  if (module.row < 0 || module.row >= rows) return "song row outside its pattern";
  if (module.global_volume < 0 || module.global_volume > 64) return "global volume outside 0..64";
  for (const Voice& v : voices) {
    if (v.sample != nullptr && v.position > v.sample->length) return "voice past the end of its sample";
    if (v.direction > 1) return "voice direction neither forward nor backward";
  }
  for (int k = 0; k < module.channel_count; ++k) {
    const Channel& c = channels[k];
    if (c.volume < 0 || c.volume > 64) return "channel volume outside 0..64";
    if (c.volume_envelope_point < 0 || c.volume_envelope_point >= envelope_max_points ||
        c.panning_envelope_point < 0 || c.panning_envelope_point >= envelope_max_points)
      return "envelope point outside the envelope";
  }
  return nullptr;
}

// The fuzzer's bytes read front to back; zeros once they run out.
struct ByteReader {
  const uint8_t* at;
  size_t left;

  uint8_t byte() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }  // little-endian
  int pick(int choices) { return byte() % choices; }
};

XmSample sample_from(ByteReader& in) {
  XmSample s;
  s.format = static_cast<XmSampleFormat>(in.pick(3));  // pcm8, pcm16, adpcm
  const int frames = in.pick(64);                      // 0..63: empty and one-frame samples too
  const bool wide = s.format == XmSampleFormat::pcm16;
  for (int i = 0; i < frames; ++i)
    s.data.push_back(wide ? static_cast<int16_t>(in.word()) : static_cast<int16_t>(static_cast<int8_t>(in.byte())));
  s.loop = static_cast<XmLoop>(in.pick(3));
  s.loop_start = in.byte();   // may lie past the data: the loader clips
  s.loop_length = in.byte();
  s.volume = in.byte();       // above 64 too
  s.finetune = static_cast<int8_t>(in.byte());
  s.panning = in.byte();
  s.relative_note = static_cast<int8_t>(in.byte());
  return s;
}

XmEnvelope envelope_from(ByteReader& in) {
  XmEnvelope e;
  const int points = in.pick(envelope_max_points + 1);
  uint16_t tick = 0;
  for (int i = 0; i < points; ++i) {
    // Mostly rising ticks; an odd byte gives any tick at all, falling ones too.
    const uint8_t step = in.byte();
    tick = step & 1 ? in.word() : static_cast<uint16_t>(tick + step);
    e.points.push_back({tick, in.byte()});  // values above 64 too
  }
  const uint8_t type = in.byte();
  e.on = type & 1;
  e.sustain_on = type & 2;
  e.loop_on = type & 4;
  e.sustain = in.pick(16);  // point indices up to 15, past the last point too
  e.loop_start = in.pick(16);
  e.loop_end = in.pick(16);
  return e;
}

XmInstrument instrument_from(ByteReader& in) {
  XmInstrument ins;
  const int samples = 1 + in.pick(2);
  for (int k = 0; k < samples; ++k) ins.samples.push_back(sample_from(in));
  const uint8_t map = in.byte();
  for (int n = 0; n < 96; ++n) ins.sample_map[n] = static_cast<uint8_t>((n * (map >> 4) + map) % (samples + 1));  // an empty slot too
  ins.volume_envelope = envelope_from(in);
  ins.panning_envelope = envelope_from(in);
  ins.vibrato_type = in.byte();
  ins.vibrato_sweep = in.byte();
  ins.vibrato_depth = in.byte();
  ins.vibrato_rate = in.byte();
  ins.fadeout = in.word();
  return ins;
}

XmPattern pattern_from(ByteReader& in, int channels, int instruments) {
  XmPattern p = xm_pattern(static_cast<uint16_t>(1 + in.pick(32)));
  constexpr int effect_numbers = 36;  // 0..35: every letter of the tracker, past the effects in use too
  for (int row = 0; row < p.rows; ++row)
    for (int channel = 0; channel < channels; ++channel) {
      const uint8_t present = in.byte();  // bit k: field k is given
      XmCell cell;
      if (present & 1) cell.note = static_cast<uint8_t>(present & 0x20 ? in.byte() : 1 + in.pick(97));
      if (present & 2) cell.instrument = static_cast<uint8_t>(in.pick(instruments + 2));  // one past the last too
      if (present & 4) cell.volume = in.byte();
      if (present & 8) cell.effect = static_cast<uint8_t>(present & 0x40 ? in.byte() : in.pick(effect_numbers));
      if (present & 16) cell.effect_param = in.byte();
      p.set(row, channel, cell);
    }
  return p;
}

XmModule module_from(ByteReader& in) {
  XmModule m;
  m.channels = static_cast<uint16_t>(1 + in.pick(8));
  m.flags = in.byte() & 1;  // linear or Amiga frequencies
  m.speed = in.pick(32);    // 0 too
  m.bpm = in.byte();        // 0 too
  const int patterns = 1 + in.pick(4);
  const int orders = 1 + in.pick(6);
  m.orders.clear();
  for (int i = 0; i < orders; ++i) m.orders.push_back(static_cast<uint8_t>(in.pick(patterns + 1)));  // a created pattern too
  m.restart_position = static_cast<uint16_t>(in.pick(orders + 1));  // one past the orders too
  const int instruments = 1 + in.pick(3);
  for (int n = 0; n < instruments; ++n) m.instruments.push_back(instrument_from(in));
  for (int p = 0; p < patterns; ++p) m.patterns.push_back(pattern_from(in, m.channels, instruments));
  return m;
}

// Loads the bytes through the memory source as playback start does and, when
// they load, renders up to `blocks` blocks (fewer after 256 ticks), checking
// the rules after every block, and with `dry_run` the rows played against the
// song's dry run as well.
FuzzOutcome load_and_play(const uint8_t* data, size_t size, int blocks, bool dry_run) {
  player_stop();
  // Full volume for three lengths in four, else a volume from the length: both
  // conversions, unscaled and scaled, meet the inputs (the scaled one is the slower).
  player_set_volume(size % 4 == 0 ? static_cast<uint32_t>(size / 4 % volume_steps) : full_volume);
  input_source_select(test_reader, PLAYER_FROM_MEMORY, size);
  FuzzOutcome outcome = {player_prepare(test_reader, data) != 0, nullptr};
  ticks_rendered = 0;
  flow = outcome.loaded && dry_run ? song_flow_of_loaded() : nullptr;
  flow_fault = nullptr;
  if (outcome.loaded && dry_run && flow == nullptr) outcome.fault = "no dry run of a loaded module";
  program_song.tick_hook = [](void*, const Song&, uint64_t frames, int32_t tick) { count_tick(frames, tick); };
  for (int b = 0; outcome.loaded && b < blocks && ticks_rendered < render_ticks && outcome.fault == nullptr; ++b) {
    const uint32_t elapsed_before = module.elapsed_ms;
    output_render_block();
    outcome.fault = flow_fault != nullptr ? flow_fault : broken_rule();
    if (outcome.fault == nullptr && module.elapsed_ms < elapsed_before) outcome.fault = "song time running backwards";
  }
  program_song.tick_hook = nullptr;
  player_stop();
  return outcome;
}

}  // namespace

FuzzOutcome fuzz_load(const uint8_t* data, size_t size) { return load_and_play(data, size, load_blocks, false); }

FuzzOutcome fuzz_sequencer(const uint8_t* data, size_t size) {
  ByteReader in = {data, size};
  const std::vector<uint8_t> bytes = xm_write(module_from(in));
  FuzzOutcome outcome = load_and_play(bytes.data(), bytes.size(), render_blocks, true);
  if (!outcome.loaded) outcome.fault = "a well-formed module did not load";
  return outcome;
}
