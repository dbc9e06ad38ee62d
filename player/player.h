// The music player's interface: plays an XM module from a resource, a memory
// block or a file on the default sound device, until stopped.
//
// All calls come from one controlling thread. The music itself runs on the
// player's own thread from a successful player_play until player_stop.
#pragma once

#include <cstdint>

// Stops what plays, then starts the module. source: a resource name or
// numeric identifier (mode 0 or below), the address of the module's bytes
// (mode 1), or a NUL-terminated path (mode 2 and above). second: the module
// handle that holds the resource, or the memory block's size in bytes, unused
// for a file; pointer-sized, so that a module handle fits on every system.
// Non-zero when the module plays; 0 when anything failed, and then nothing is
// left open. A null source only stops.
int32_t player_play(const void* source, uintptr_t second, int32_t mode);

// Ends playback and releases the thread, the device and the module; returns 0.
int32_t player_stop();

// Pause and resume the device; its result code, or 0 when nothing plays.
uint32_t player_pause();
uint32_t player_resume();

// Master volume 0..64 (64 full, larger values count as 64, 0 silent); holds
// for later playbacks too.
void player_set_volume(uint32_t volume);

// Of the block being heard: the mean absolute output value, left in the high
// 16 bits and right in the low 16, each 0..32768; and the song time in
// milliseconds at its end. 0 when nothing plays.
uint32_t player_get_level();
uint32_t player_get_time();

// The module's title, at most 20 characters; empty when nothing plays.
const char* player_get_title();
