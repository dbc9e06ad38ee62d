// The dry run of the song's position rules. Every rule here is the
// sequencer's own (sequencer_tick, next_position and the handlers of B, D,
// E6x, EEx and F), applied to a private copy of the little state they use;
// tests hold the two against each other.
#include "player/song_flow.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "player/effects.h"
#include "player/sequencer.h"

namespace player {

namespace {

constexpr uint8_t effect_jump = 0x0B;   // B
constexpr uint8_t effect_break = 0x0D;  // D
constexpr uint8_t effect_extended = 0x0E;
constexpr uint8_t effect_speed = 0x0F;  // F
constexpr uint8_t extended_loop = 0x6;  // E6x
constexpr uint8_t extended_delay = 0xE; // EEx
constexpr uint8_t first_bpm = 32;       // F parameters below are speeds
constexpr int orders_max = 256;
constexpr uint32_t state_slots = 4096;  // loop states kept per pass (32 KB): a power of two

// What the position rules read and write of the playing state.
struct FlowState {
  int32_t order;
  int32_t row;
  int32_t next_order;  // -1 for none
  int32_t next_row;
  int32_t speed;
  int32_t tick_frames;  // at least 1, as the block renderer takes it
  int32_t loop_row[channel_max];
  int32_t loop_count[channel_max];
  SongRules rules;
  LoopCarry carry;  // kept only under the tracker rules
};

// What the run has played. Rows played outside every pattern loop (all
// loop counters at 0) get one bit each, the rows of order o from bit
// first_row[o]: coming back to one is the end. Rows played inside a loop
// are told apart by the loop state too (the counters and the loop rows of
// every channel), kept as 64-bit hashes: coming back to a row in the same
// state is the end as well, since everything would then go on as before
// (a loop that never runs out ends that way).
struct PlayedRows {
  uint8_t* bits;
  uint64_t* states;  // state_slots entries, 0 for a free one
  uint32_t state_count;
  uint32_t first_row[orders_max + 1];

  bool test_and_set(int32_t order, int32_t row) {
    const uint32_t at = first_row[order] + static_cast<uint32_t>(row);
    const bool played = (bits[at >> 3] >> (at & 7)) & 1;
    bits[at >> 3] = static_cast<uint8_t>(bits[at >> 3] | 1 << (at & 7));
    return played;
  }
  // Past three quarters full the table takes no more states: rows inside
  // loops are then no longer told apart, and the song ends at the limit.
  bool test_and_set_state(uint64_t hash) {
    if (hash == 0) hash = 1;
    uint32_t slot = static_cast<uint32_t>(hash) & (state_slots - 1);
    for (; states[slot] != 0; slot = (slot + 1) & (state_slots - 1))
      if (states[slot] == hash) return true;
    if (state_count < state_slots / 4 * 3) {
      states[slot] = hash;
      ++state_count;
    }
    return false;
  }
  void clear() {
    std::memset(bits, 0, (first_row[orders_max] + 7) / 8);
    std::memset(states, 0, state_slots * sizeof(uint64_t));
    state_count = 0;
  }
};

// The position and the loop state of every channel, mixed a value at a
// time (multiply, fold the high half down: a 64-bit mix with no bias worth
// speaking of for a table of 4,096).
uint64_t loop_state_hash(const FlowState& s, int32_t channel_count) {
  constexpr uint64_t multiplier = 0x9E3779B97F4A7C15u;  // 2^64 / golden ratio, odd
  uint64_t hash = static_cast<uint64_t>(static_cast<uint32_t>(s.order)) << 32 | static_cast<uint32_t>(s.row);
  auto mix = [&hash](uint64_t value) {
    hash = (hash ^ value) * multiplier;
    hash ^= hash >> 29;
  };
  mix(static_cast<uint64_t>(loop_carry_row(s.rules, s.carry)));  // 0 under the strict rules
  for (int32_t k = 0; k < channel_count; ++k)
    mix(static_cast<uint64_t>(static_cast<uint32_t>(s.loop_row[k])) << 32 | static_cast<uint32_t>(s.loop_count[k]));
  return hash;
}

// Inside a loop, or (under the tracker rules) with a loop row that the
// pattern would hand on: where the song goes on from a row then depends on
// more than the row. (As with the loop rows of channels outside every loop,
// rows that only a later loop jump would make count are not told apart.)
bool inside_loop(const FlowState& s, int32_t channel_count) {
  if (loop_carry_row(s.rules, s.carry) != 0) return true;
  for (int32_t k = 0; k < channel_count; ++k)
    if (s.loop_count[k] != 0) return true;
  return false;
}

int32_t tick_frames_of(uint32_t bpm) {
  return std::max<int32_t>(static_cast<int32_t>(frames_per_bpm / (bpm != 0 ? bpm : 1)), 1);
}

// Rows of the pattern that the order names; 0 for a pattern the module lacks
// (it then plays one row of empty cells, as the sequencer does).
int32_t order_rows(const Module& song, int32_t order) {
  const uint8_t number = song.order_table[order];
  return number < song.pattern_count ? song.patterns[number].row_count : 0;
}

const Cell* row_cells(const Module& song, int32_t order, int32_t row) {
  const uint8_t number = song.order_table[order];
  if (number >= song.pattern_count) return nullptr;
  const Pattern& pattern = song.patterns[number];
  if (pattern.cells == nullptr || row >= pattern.row_count) return nullptr;
  return pattern.cells + row * song.channel_count;
}

// Plays rows from the state's next position until a row comes up that was
// played before in the same state; the frames played. Stops without a
// return after `limit` frames or song_flow_limit_rows rows.
uint64_t walk_pass(const Module& song, FlowState& s, PlayedRows& played, uint64_t start_frames, uint64_t limit,
                   SongFlow* flow, bool* returned) {
  const int32_t orders = sequencer_order_count(song);
  uint64_t frames = 0;
  *returned = false;
  for (uint32_t rows_played = 0; start_frames + frames < limit && rows_played < song_flow_limit_rows; ++rows_played) {
    // The first tick of a row: the position moves to what the last row set.
    if (s.next_order >= 0) {
      s.order = s.next_order;
      s.carry = {-1, -1};
    }
    if (s.next_row >= 0) s.row = s.next_row;
    s.next_order = -1;
    s.next_row = -1;
    const int32_t rows = order_rows(song, s.order);
    if (s.row >= rows) s.row = 0;
    const bool again = inside_loop(s, song.channel_count) ? played.test_and_set_state(loop_state_hash(s, song.channel_count))
                                                          : played.test_and_set(s.order, s.row);
    if (again) {
      *returned = true;
      return frames;
    }
    if (flow->order_frames[s.order] == song_flow_never) flow->order_frames[s.order] = start_frames + frames;

    // The row pass, channel by channel, as the effect handlers do it.
    bool jump_mark = false;
    int32_t pattern_delay = 0;
    const Cell* cells = row_cells(song, s.order, s.row);
    for (int32_t k = 0; cells != nullptr && k < song.channel_count; ++k) {
      const Cell& cell = cells[k];
      const uint8_t high = high_nibble(cell.effect_param);
      const uint8_t low = low_nibble(cell.effect_param);
      if (cell.effect == effect_jump) {
        s.next_row = 0;
        s.next_order = cell.effect_param < song.song_length ? cell.effect_param : 0;
        jump_mark = true;
      } else if (cell.effect == effect_break) {
        s.next_row = 10 * high + low;
        if (!jump_mark) s.next_order = s.order + 1 < orders ? s.order + 1 : 0;
      } else if (cell.effect == effect_speed) {
        if (cell.effect_param < first_bpm) {
          s.speed = cell.effect_param;
        } else {
          s.tick_frames = tick_frames_of(cell.effect_param);
        }
      } else if (cell.effect == effect_extended && high == extended_loop) {
        if (low == 0) {
          s.loop_row[k] = s.row;
          if (s.rules == SongRules::tracker) s.carry.start_row = s.row;
        } else {
          s.loop_count[k] = s.loop_count[k] == 0 ? low : s.loop_count[k] - 1;
          if (s.loop_count[k] != 0) s.next_row = s.loop_row[k];
          if (s.loop_count[k] != 0 && s.rules == SongRules::tracker) s.carry.jump_row = s.loop_row[k];
        }
      } else if (cell.effect == effect_extended && high == extended_delay) {
        pattern_delay = low * s.speed;
      }
    }

    // The row after this one.
    const int32_t row = s.next_row >= 0 ? s.next_row : s.row + 1;
    if (row < rows) {
      s.next_row = row;
    } else {
      s.next_order = s.order + 1 < orders ? s.order + 1 : song.restart_position < orders ? song.restart_position : 0;
      s.next_row = s.next_row < 0 ? loop_carry_row(s.rules, s.carry) : 0;
    }
    // The row lasts speed + delay ticks, at least one.
    const int32_t ticks = std::max(s.speed + pattern_delay, 1);
    frames += static_cast<uint64_t>(ticks) * static_cast<uint64_t>(s.tick_frames);
  }
  return frames;
}

SongFlow kept_flow;
bool flow_kept;

}  // namespace

bool song_flow_walk(const Module& song, SongFlow* flow) {
  *flow = SongFlow{};
  std::fill(std::begin(flow->order_frames), std::end(flow->order_frames), song_flow_never);
  PlayedRows played;
  uint32_t total = 0;
  for (int32_t o = 0; o < orders_max; ++o) {
    played.first_row[o] = total;
    total += static_cast<uint32_t>(std::max(order_rows(song, o), 1));
  }
  played.first_row[orders_max] = total;
  played.bits = static_cast<uint8_t*>(player_alloc((total + 7) / 8));
  played.states = static_cast<uint64_t*>(player_alloc(state_slots * sizeof(uint64_t)));
  if (played.bits == nullptr || played.states == nullptr) return false;
  played.state_count = 0;

  FlowState s{};
  s.rules = song_rules;
  s.carry = {-1, -1};
  s.next_order = 0;  // so that the first row is order 0, row 0
  s.next_row = 0;
  s.speed = song.default_speed;
  s.tick_frames = tick_frames_of(song.default_bpm);
  bool returned;
  flow->first_pass_frames = walk_pass(song, s, played, 0, song_flow_limit_frames, flow, &returned);
  if (!returned) return true;
  flow->return_order = s.order;
  flow->return_row = s.row;
  // The second pass starts at the return, with the speed, tempo and loop
  // state the first one left; the position is taken again from there.
  s.next_order = s.order;
  s.next_row = s.row;
  played.clear();
  flow->ends = true;
  const uint64_t later = walk_pass(song, s, played, flow->first_pass_frames, song_flow_limit_frames, flow, &returned);
  flow->later_pass_frames = returned ? later : 0;
  return true;
}

const SongFlow* song_flow_of_loaded() {
  if (player_heap == nullptr || module.patterns == nullptr) return nullptr;
  if (!flow_kept) flow_kept = song_flow_walk(module, &kept_flow);
  return flow_kept ? &kept_flow : nullptr;
}

void song_flow_forget() { flow_kept = false; }

}  // namespace player
