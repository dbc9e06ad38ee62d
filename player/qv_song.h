// The record behind the public interface's opaque qv_song: one Song and
// what the queries hand out about it.
#pragma once

#include <cstdint>

#include "player/song.h"
#include "quintavell/quintavell.h"

struct qv_song {
  player::Song song;
  qv_info info;                // built once at opening, its arrays on the song's heap
  char title[21];              // the song's title with its trailing spaces cut
  uint32_t rules;
  bool timeline_from_start;    // every frame rendered so far is a render from the start (no seek by order)
  qv_tick_hook hook;
  void* hook_user;
};

namespace player {

// Puts the song where frame `target` of a render from the start is the next
// frame rendered: from the current point when that lies ahead, else from the
// start, running forward without summing. 0 when the target lies beyond the
// end of the last pass (the song is then at its end).
int qv_seek_frame(qv_song* song, uint64_t target);

}  // namespace player
