// The song record's start: the rate and what it decides, and the state of a
// loaded song before its first frame.
#include "player/song.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "player/input_sources.h"

#include "player/sequencer.h"

namespace player {

namespace {

// The ramp lasts 128 frames at 44,100 frames a second (2.9 ms) and as long
// at every other rate: 128 x rate / 44,100 frames, rounded to nearest.
constexpr uint32_t reference_rate = 44100;
constexpr uint32_t reference_ramp = 128;
constexpr float unity = 255.0f;  // the gain that passes a value unchanged

}  // namespace

void song_set_rate(Song& song, uint32_t rate) {
  song.rate = rate;
  song.tick_numerator = rate * 5;
  // 256 / rate x 2^24, rounded down: 97391 at 44,100.
  song.zero_step_24 = (uint64_t{256} << 24) / rate;
  song.ramp_length = static_cast<int32_t>((uint64_t{reference_ramp} * rate + reference_rate / 2) / reference_rate);
  song.ramp_divisor = unity * static_cast<float>(song.ramp_length);
}

void song_restart(Song& song, int32_t start_order) {
  std::fill(std::begin(song.voices), std::end(song.voices), Voice{});
  std::fill(std::begin(song.channels), std::end(song.channels), Channel{});
  for (int k = 0; k < voice_count; ++k) {
    song.voices[k].index = static_cast<uint32_t>(k);
    song.voices[k].step_integer = 1;  // a step of exactly 1.0
  }
  for (int k = 0; k < song.channel_count; ++k) song.channels[k].voice = &song.voices[k];
  song.position_jump_mark = false;
  song.row_entry_state = RowEntryState{};
  song.sums_cleared = false;  // the next block clears the accumulation area itself
  song.block_positions = BlockPositions{};
  song.frames_rendered = 0;
  song.block_level = 0;
  song.block_position = 0;
  song.block_tempo = 0;
  song.block_frames = 0;
  song.seek_order.store(-1);
  song.seek_row.store(0);
  song.pass = 0;
  song.ended = false;
  song.end_frame = 0;
  song.block_used = output_block_frames;
  song.hand_block_start = UINT64_MAX;
  song.frames_delivered = 0;
  song_clear_played(song);

  song.speed = song.default_speed;
  song.global_volume = 64;  // full song volume
  song.tick_samples_left = 0;
  song.tick = 0;
  song.order = 0;
  song.row = 0;
  song.pattern_delay = 0;
  // The first tick takes row 0 of order 0, or of the start order asked for.
  song.next_order = start_order > 0 && start_order < sequencer_order_count(song) ? start_order : 0;
  song.next_row = 0;
  song.elapsed_ms = 0;
  song.global_volume_slide_memory = 0;
  sequencer_set_bpm(song, song.default_bpm);
}

}  // namespace player

namespace player {

namespace {

// The record as new, but for the master volume and the rate, which hold
// across songs, and the rules, which the opener chooses before the load.
void empty(Song& song) {
  const int32_t divisor = song.divisor.load(std::memory_order_relaxed);
  const uint32_t rate = song.rate;
  const SongRules rules = song.rules;
  song.~Song();
  new (&song) Song();
  song.divisor.store(divisor, std::memory_order_relaxed);
  if (rate != 0) song_set_rate(song, rate);
  song.rules = rules;
  song.seek_order.store(-1, std::memory_order_relaxed);
}

}  // namespace

int song_open(Song& song, SourceReader& source, const void* name, uint32_t rate, int32_t start_order) {
  song_release(song);
  song_set_rate(song, rate);
  song.heap = HeapCreate(0, 0, 0);
  if (song.heap == nullptr) {
    song.load_failure = LoadFailure::out_of_memory;
    return 0;
  }
  source.kind.source_open(source, name);
  source.kind.source_read(source, module_header(song), module_header_bytes);
  int loaded = 0;
  if (source.not_opened) {
    song.load_failure = LoadFailure::open;
  } else if (std::memcmp(module_header(song), "Exte", 4) != 0) {
    song.load_failure = source.failed ? LoadFailure::read : LoadFailure::not_xm;
  } else {
    loaded = module_load(song, source);
  }
  source.kind.source_close(source);
  if (loaded == 0) return 0;
  if constexpr (mixer_lays_out_laps)  // none when the heap has no room: the mixer then mixes lap by lap
    song.laps = static_cast<LapArea*>(player_alloc(song, sizeof(LapArea) * static_cast<size_t>(song.channel_count)));
  if (song.divisor.load() == 0) song.divisor.store(output_full_volume_divisor);
  song_restart(song, start_order);
  return 1;
}

void song_release(Song& song) {
  if (song.heap != nullptr) HeapDestroy(song.heap);
  empty(song);
}

}  // namespace player
