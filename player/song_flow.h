// The song's course without its sound: a dry run of the sequencer's position
// rules (pattern end, restart position, B, D, E6x, EEx, F, and under the
// tracker rules the loop row a pattern hands on) over the pattern
// data, row by row, mixing nothing and touching no playback state.
//
// A pass of the song ends the first time the run comes to an (order, row) it
// has already played and would go on from there as before: through a
// position jump or break back, through the restart position, or by running
// off the last order. Rows that a pattern loop (E6x) repeats are played
// again, not an end, unless the loop comes back to a row in the very state
// (loop counters and loop rows) it played it in before, as a loop that never
// runs out does. A pattern delay (EEx) only makes its row longer.
#pragma once

#include <cstdint>

#include "player/module.h"
#include "player/player.h"

namespace player {

struct SongFlow {
  bool ends;                   // false when the first pass had not ended within the limits below
  uint64_t first_pass_frames;  // from the start to the first return
  uint64_t later_pass_frames;  // from that return to the next one, what each further pass takes; 0 if none came
  int32_t return_order;        // where the song returns to after a pass
  int32_t return_row;
  uint64_t order_frames[256];  // frames before the first row played in each order; song_flow_never if none
};

constexpr uint64_t song_flow_never = UINT64_MAX;
// A day of song time, or 2^20 rows (35 hours at
// speed 6 and 125 BPM; the row limit comes first only for rows shorter than
// 82 ms): a song that has not ended by then is taken to play without end.
// The row limit bounds the work on hostile songs to about 0.15 s.
constexpr uint64_t song_flow_limit_frames = uint64_t{86400} * PLAYER_FRAME_RATE;
constexpr uint32_t song_flow_limit_rows = uint32_t{1} << 20;

// Runs the song from its start (order 0, row 0, the default speed and BPM)
// for two passes, under the rules song_rules names. Reads only what the loader set (header fields, order table,
// patterns), so that it may run while the feeder thread plays the same
// module. Takes its record of played rows once from the private heap; false when that
// fails (the flow is then left as not ending).
bool song_flow_walk(const Module& song, SongFlow* flow);

// The flow of the loaded module, worked out on the first call after each
// load and kept until the next; null when nothing is loaded.
const SongFlow* song_flow_of_loaded();
// Forgets the kept flow; player_load calls it.
void song_flow_forget();

}  // namespace player
