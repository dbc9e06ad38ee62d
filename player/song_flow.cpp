// Where a pass of the song ends, told by the rows it has played, and the
// run of the real sequencer that measures the song's course without mixing.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "player/record_heap.h"
#include "player/sequencer.h"
#include "player/song.h"
#include "player/song_flow.h"

namespace player {

namespace {

constexpr int orders_max = 256;

bool test_and_set(PlayedRows& played, int32_t order, int32_t row) {
  const uint32_t at = played.first_row[order] + static_cast<uint32_t>(row);
  const bool seen = (played.bits[at >> 3] >> (at & 7)) & 1;
  played.bits[at >> 3] = static_cast<uint8_t>(played.bits[at >> 3] | 1 << (at & 7));
  return seen;
}

// Past three quarters full the table takes no more states: rows inside
// loops are then no longer told apart, and the song ends at the limit.
bool test_and_set_state(PlayedRows& played, uint64_t hash) {
  if (hash == 0) hash = 1;
  uint32_t slot = static_cast<uint32_t>(hash) & (played_state_slots - 1);
  for (; played.states[slot] != 0; slot = (slot + 1) & (played_state_slots - 1))
    if (played.states[slot] == hash) return true;
  if (played.state_count < played_state_slots / 4 * 3) {
    played.states[slot] = hash;
    ++played.state_count;
  }
  return false;
}

// The position and the loop state of every channel, mixed a value at a
// time (multiply, fold the high half down: a 64-bit mix with no bias worth
// speaking of for a table of 4,096).
uint64_t loop_state_hash(const Song& song, int32_t order, int32_t row) {
  constexpr uint64_t multiplier = 0x9E3779B97F4A7C15u;  // 2^64 / golden ratio, odd
  uint64_t hash = static_cast<uint64_t>(static_cast<uint32_t>(order)) << 32 | static_cast<uint32_t>(row);
  auto mix = [&hash](uint64_t value) {
    hash = (hash ^ value) * multiplier;
    hash ^= hash >> 29;
  };
  mix(0);
  for (int32_t k = 0; k < song.channel_count; ++k)
    mix(static_cast<uint64_t>(static_cast<uint32_t>(song.channels[k].loop_row)) << 32 |
        static_cast<uint32_t>(song.channels[k].loop_count));
  return hash;
}

bool inside_loop(const Song& song) {
  for (int32_t k = 0; k < song.channel_count; ++k)
    if (song.channels[k].loop_count != 0) return true;
  return false;
}

// Rows of the pattern that the order names; 0 for a pattern the module lacks
// (it then plays one row of empty cells, as the sequencer does).
int32_t order_rows(const Module& song, int32_t order) {
  const uint8_t number = song.order_table[order];
  return number < song.pattern_count ? song.patterns[number].row_count : 0;
}

// The position the next tick moves to when it starts a row, as sequencer_tick takes it.
void next_row_position(const Song& song, int32_t* order, int32_t* row) {
  *order = song.next_order >= 0 ? song.next_order : song.order;
  *row = song.next_row >= 0 ? song.next_row : song.row;
  if (*row >= order_rows(song, *order)) *row = 0;
}

}  // namespace

bool song_keep_played_rows(Song& song) {
  PlayedRows& played = song.played;
  uint32_t total = 0;
  for (int32_t o = 0; o < orders_max; ++o) {
    played.first_row[o] = total;
    total += static_cast<uint32_t>(std::max(order_rows(song, o), 1));
  }
  played.first_row[orders_max] = total;
  played.bits = static_cast<uint8_t*>(player_alloc(song, (total + 7) / 8));
  played.states = static_cast<uint64_t*>(player_alloc(song, played_state_slots * sizeof(uint64_t)));
  played.state_count = 0;
  if (played.bits != nullptr && played.states != nullptr) return true;
  played.bits = nullptr;
  return false;
}

void song_clear_played(Song& song) {
  PlayedRows& played = song.played;
  if (played.bits == nullptr) return;
  std::memset(played.bits, 0, (played.first_row[orders_max] + 7) / 8);
  std::memset(played.states, 0, played_state_slots * sizeof(uint64_t));
  played.state_count = 0;
}

bool song_row_returns(Song& song) {
  if (song.played.bits == nullptr) return false;
  int32_t order, row;
  next_row_position(song, &order, &row);
  return inside_loop(song) ? test_and_set_state(song.played, loop_state_hash(song, order, row))
                           : test_and_set(song.played, order, row);
}

bool song_measure(Song& song) {
  SongFlow& flow = song.flow;
  flow = SongFlow{};
  std::fill(std::begin(flow.order_frames), std::end(flow.order_frames), song_flow_never);
  song.measured = true;
  // The copy and its record of played rows live in heaps of their own,
  // released at the end: the song's own heap is not touched.
  Song* run = record_new<Song>();
  if (run == nullptr) return false;
  run->heap = HeapCreate(0, 0, 0);
  // What the loader set: the records on the heap (shared, never written)
  // and the header fields; the playing fields, which the device's thread
  // may be writing, are not read.
  run->patterns = song.patterns;
  run->instruments = song.instruments;
  run->channel_count = song.channel_count;
  std::memcpy(&run->song_length, &song.song_length, sizeof(Module) - offsetof(Module, song_length));
  song_set_rate(*run, song.rate);
  const bool kept = run->heap != nullptr && song_keep_played_rows(*run);
  if (kept) {
    song_restart(*run, 0);
    run->measuring = true;
    const uint64_t limit = song_flow_limit_seconds * song.rate;
    uint64_t frames = 0;
    for (int pass = 0; pass < 2; ++pass) {
      bool returned = false;
      const uint64_t pass_start = frames;
      for (uint32_t rows = 0; frames < limit;) {
        const bool row_start = run->tick == 0;
        if (row_start) {
          if (rows == song_flow_limit_rows) break;
          if (song_row_returns(*run)) {
            returned = true;
            break;
          }
          ++rows;
        }
        sequencer_tick(*run);
        // The first tick of a row has just moved the position.
        if (row_start && flow.order_frames[run->order] == song_flow_never) flow.order_frames[run->order] = frames;
        frames += static_cast<uint64_t>(std::max(run->samples_per_tick, 1));
      }
      if (!returned) break;
      if (pass == 0) {
        flow.ends = true;
        flow.first_pass_frames = frames;
        next_row_position(*run, &flow.return_order, &flow.return_row);
        song_clear_played(*run);
      } else {
        flow.later_pass_frames = frames - pass_start;
      }
    }
  }
  if (run->heap != nullptr) HeapDestroy(run->heap);
  record_delete(run);
  return kept;
}

}  // namespace player
