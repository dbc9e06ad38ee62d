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
