// Hostile bytes through the loader and a short play, and hostile pattern
// data, effects and envelopes through well-formed modules, both on a song
// record of their own, checked after every block.
#include "tests/fuzz/fuzz_entries.h"

#include <quintavell/quintavell.h>

#include <algorithm>

#include "player/input_sources.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song.h"
#include "tools/xm_writer/xm_writer.h"

using namespace player;

namespace {

// The sequencer's modules play 6 x 1024 frames, 0.14 s at 44,100 frames a
// second, or fewer blocks once 256 ticks have passed: enough for the first
// rows at the common tempos and for every row at the fast ones, at more than
// ten times the pace of two seconds (at a tick a frame, one block). Arbitrary
// bytes play one block: what they search is the loader.
constexpr int render_blocks = 6;
constexpr int load_blocks = 1;
constexpr int render_ticks = 256;
constexpr int volume_steps = 65;  // volumes 0..64
constexpr int full_volume = 64;
// The loads play at the highest rate, where a block is the shortest stretch
// of song time (5.3 ms): the fewest ticks of a block that follows what was
// loaded, at the fastest tempos 146 in place of 1,024 at 44,100.
constexpr uint32_t load_rate = QV_MAX_RATE;

// What must hold after every block: the song inside its orders and its
// pattern, voices inside their samples, volumes inside 0..64.
const char* broken_rule(const Song& song) {
  const int32_t orders = std::max(sequencer_order_count(song), 1);
  if (song.order < 0 || song.order >= orders) return "song order outside the order table";
  // An order naming no pattern (possible only past the song's length) plays one empty row.
  const uint8_t number = song.order_table[song.order];
  const int32_t rows = number < song.pattern_count ? song.patterns[number].row_count : 1;
  if (song.row < 0 || song.row >= rows) return "song row outside its pattern";
  if (song.global_volume < 0 || song.global_volume > 64) return "global volume outside 0..64";
  for (const Voice& v : song.voices) {
    if (v.sample != nullptr && v.position > v.sample->length) return "voice past the end of its sample";
    if (v.direction > 1) return "voice direction neither forward nor backward";
  }
  for (int k = 0; k < song.channel_count; ++k) {
    const Channel& c = song.channels[k];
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

// Loads the bytes on a record of the fuzzers' own at `rate` and, when they
// load, renders up to `blocks` blocks (fewer after 256 ticks), checking the
// rules after every block. The song plays one pass, its end told as the
// public interface tells it. Opening through the public interface would
// also measure the song's length, a run of up to 2^20 rows that for a song
// which never ends costs a hundred times its load and play here.
FuzzOutcome load_and_play(const uint8_t* data, size_t size, uint32_t rate, int blocks) {
  static Song& song = *new Song();
  static SourceReader& reader = *new SourceReader();
  input_source_select(reader, PLAYER_FROM_MEMORY, size);
  FuzzOutcome outcome = {song_open(song, reader, data, rate, 0) != 0, nullptr};
  if (!outcome.loaded) {
    if (song.load_failure == LoadFailure::ok) outcome.fault = "a failed load said ok";
    song_release(song);
    return outcome;
  }
  song.passes = 1;
  song.pass_rule = song_row_returns;
  if (!song_keep_played_rows(song)) outcome.fault = "no record of played rows for a small song";
  // Full volume for three lengths in four, else a volume from the length:
  // both conversions, unscaled and scaled, meet the inputs. The divisors are
  // those of qv_set_volume: 80 - volume, and for 0 one that silences.
  const int32_t volume = size % 4 == 0 ? static_cast<int32_t>(size / 4 % volume_steps) : full_volume;
  song.divisor.store(volume == 0 ? 2147483600 : 80 - volume);
  int ticks = 0;
  song.tick_hook = [](void* user, const Song&, uint64_t, int32_t) { ++*static_cast<int*>(user); };
  song.tick_hook_user = &ticks;
  static int16_t block[output_block_values];
  for (int b = 0; b < blocks && ticks < render_ticks && outcome.fault == nullptr; ++b) {
    const uint64_t frames_before = song.frames_rendered;
    const size_t frames = song_render_s16(song, block, output_block_frames);
    outcome.fault = broken_rule(song);
    if (outcome.fault == nullptr && song.frames_rendered < frames_before) outcome.fault = "song time running backwards";
    if (outcome.fault == nullptr && frames < output_block_frames && !song.ended) outcome.fault = "a short render before the end";
    if (frames < output_block_frames) break;
  }
  song_release(song);
  return outcome;
}

}  // namespace

FuzzOutcome fuzz_load(const uint8_t* data, size_t size) { return load_and_play(data, size, load_rate, load_blocks); }

FuzzOutcome fuzz_sequencer(const uint8_t* data, size_t size) {
  ByteReader in = {data, size};
  const std::vector<uint8_t> bytes = xm_write(module_from(in));
  FuzzOutcome outcome = load_and_play(bytes.data(), bytes.size(), QV_DEFAULT_RATE, render_blocks);
  if (!outcome.loaded) outcome.fault = "a well-formed module did not load";
  return outcome;
}
