// The dry run of the song's position rules. Every rule here is the
// sequencer's own (sequencer_tick, next_position and the handlers of B, D,
// E6x, EEx and F), applied to a private copy of the little state they use;
// tests hold the two against each other.
#include "player/song_flow.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "player/sequencer.h"

namespace {

constexpr uint8_t effect_jump = 0x0B;   // B
constexpr uint8_t effect_break = 0x0D;  // D
constexpr uint8_t effect_extended = 0x0E;
constexpr uint8_t effect_speed = 0x0F;  // F
constexpr uint8_t extended_loop = 0x6;  // E6x
constexpr uint8_t extended_delay = 0xE; // EEx
constexpr uint8_t first_bpm = 32;       // F parameters below are speeds
constexpr uint32_t frames_per_bpm = 110250;  // 2.5 x 44100: a tick lasts 2.5 / BPM s
constexpr int orders_max = 256;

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
};

// Row marks: one bit per row of the pattern each order plays, the rows of
// order o starting at bit first_row[o].
struct RowMarks {
  uint8_t* bits;
  uint32_t first_row[orders_max + 1];

  bool test(int32_t order, int32_t row) const {
    const uint32_t at = first_row[order] + static_cast<uint32_t>(row);
    return (bits[at >> 3] >> (at & 7)) & 1;
  }
  void set(int32_t order, int32_t row) {
    const uint32_t at = first_row[order] + static_cast<uint32_t>(row);
    bits[at >> 3] = static_cast<uint8_t>(bits[at >> 3] | 1 << (at & 7));
  }
  void clear(int32_t order, int32_t row) {
    const uint32_t at = first_row[order] + static_cast<uint32_t>(row);
    bits[at >> 3] = static_cast<uint8_t>(bits[at >> 3] & ~(1 << (at & 7)));
  }
  void clear_all() { std::memset(bits, 0, (first_row[orders_max] + 7) / 8); }
};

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

// Plays rows from the state's next position until a row comes up that the
// marks hold; the frames played. Stops without a return after `limit` frames.
uint64_t walk_pass(const Module& song, FlowState& s, RowMarks& marks, uint64_t start_frames, uint64_t limit,
                   SongFlow* flow, bool* returned) {
  const int32_t orders = sequencer_order_count(song);
  uint64_t frames = 0;
  *returned = false;
  while (start_frames + frames < limit) {
    // The first tick of a row: the position moves to what the last row set.
    if (s.next_order >= 0) s.order = s.next_order;
    if (s.next_row >= 0) s.row = s.next_row;
    s.next_order = -1;
    s.next_row = -1;
    const int32_t rows = order_rows(song, s.order);
    if (s.row >= rows) s.row = 0;
    if (marks.test(s.order, s.row)) {
      *returned = true;
      return frames;
    }
    marks.set(s.order, s.row);
    if (flow->order_frames[s.order] == song_flow_never) flow->order_frames[s.order] = start_frames + frames;

    // The row pass, channel by channel, as the effect handlers do it.
    bool jump_mark = false;
    int32_t pattern_delay = 0;
    int32_t loop_target = -1;  // the row a pattern loop sends the song back to
    const Cell* cells = row_cells(song, s.order, s.row);
    for (int32_t k = 0; cells != nullptr && k < song.channel_count; ++k) {
      const Cell& cell = cells[k];
      const uint8_t high = cell.effect_param >> 4;
      const uint8_t low = cell.effect_param & 15;
      if (cell.effect == effect_jump) {
        s.next_row = 0;
        s.next_order = cell.effect_param < song.song_length ? cell.effect_param : 0;
        jump_mark = true;
        loop_target = -1;
      } else if (cell.effect == effect_break) {
        s.next_row = 10 * high + low;
        if (!jump_mark) s.next_order = s.order + 1 < orders ? s.order + 1 : 0;
        loop_target = -1;
      } else if (cell.effect == effect_speed) {
        if (cell.effect_param < first_bpm) {
          s.speed = cell.effect_param;
        } else {
          s.tick_frames = tick_frames_of(cell.effect_param);
        }
      } else if (cell.effect == effect_extended && high == extended_loop) {
        if (low == 0) {
          s.loop_row[k] = s.row;
        } else {
          s.loop_count[k] = s.loop_count[k] == 0 ? low : s.loop_count[k] - 1;
          if (s.loop_count[k] != 0) {
            s.next_row = s.loop_row[k];
            loop_target = s.loop_row[k];
          }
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
      s.next_row = 0;
    }
    // A pattern loop going back: the rows it repeats are played again, not returned to.
    const bool same_order = s.next_order < 0 || s.next_order == s.order;
    if (loop_target >= 0 && same_order && s.next_row == loop_target)
      for (int32_t r = loop_target; r <= s.row; ++r) marks.clear(s.order, r);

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
  RowMarks marks;
  uint32_t total = 0;
  for (int32_t o = 0; o < orders_max; ++o) {
    marks.first_row[o] = total;
    total += static_cast<uint32_t>(std::max(order_rows(song, o), 1));
  }
  marks.first_row[orders_max] = total;
  marks.bits = static_cast<uint8_t*>(player_alloc((total + 7) / 8));
  if (marks.bits == nullptr) return false;

  FlowState s{};
  s.next_order = 0;  // so that the first row is order 0, row 0
  s.next_row = 0;
  s.speed = song.default_speed;
  s.tick_frames = tick_frames_of(song.default_bpm);
  bool returned;
  flow->first_pass_frames = walk_pass(song, s, marks, 0, song_flow_limit_frames, flow, &returned);
  if (!returned) return true;
  flow->return_order = s.order;
  flow->return_row = s.row;
  // The second pass starts at the return, with the speed, tempo and loop
  // state the first one left; the position is taken again from there.
  s.next_order = s.order;
  s.next_row = s.row;
  marks.clear_all();
  flow->ends = true;
  const uint64_t later = walk_pass(song, s, marks, flow->first_pass_frames, song_flow_limit_frames, flow, &returned);
  flow->later_pass_frames = returned ? later : 0;
  return true;
}

const SongFlow* song_flow_of_loaded() {
  if (player_heap == nullptr || module.patterns == nullptr) return nullptr;
  if (!flow_kept) flow_kept = song_flow_walk(module, &kept_flow);
  return flow_kept ? &kept_flow : nullptr;
}

void song_flow_forget() { flow_kept = false; }
