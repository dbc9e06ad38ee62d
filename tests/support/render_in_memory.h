// Plays a song without a device: the sequencer runs at every tick boundary
// and the mixer fills the frames between, cut into 1024-frame blocks exactly
// as the block renderer cuts them, so tests and tools hear what the player
// would play.
#pragma once

#include <cstdint>
#include <vector>

#include "player/mixer.h"
#include "player/song.h"
#include "tests/support/owned_song.h"

using namespace player;

// One song played in memory: the song and where its blocks stand.
struct MemoryRender {
  explicit MemoryRender(Song& played) : song(played) {}
  Song& song;
  MixFrame block[1024];
  int32_t block_done = 1024;  // a full block: the next frame starts a new one
  int64_t frames_done = 0;
};

// Loads an XM file image into the song and starts its playback state, as
// the program-wide player's playback start does; false when the module does
// not load.
bool render_load(MemoryRender& render, const std::vector<uint8_t>& bytes);

// Renders `frames` more frames; appends them to `out` when it is given.
void render_frames(MemoryRender& render, int64_t frames, std::vector<MixFrame>* out = nullptr);

// Renders until sequencer_tick has run `ticks` more times and the frames of
// the last of those ticks are mixed: the next frame begins a new tick.
void render_ticks(MemoryRender& render, int64_t ticks, std::vector<MixFrame>* out = nullptr);
