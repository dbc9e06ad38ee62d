// Plays a module without a device: the sequencer runs at every tick boundary
// and the mixer fills the frames between, cut into 1024-frame blocks exactly
// as the block renderer cuts them, so tests and tools hear what the player
// would play.
#pragma once

#include <cstdint>
#include <vector>

#include "player/mixer.h"

using namespace player;

// Loads an XM file image into the player's records and starts its playback
// state, as playback start does; false when the module does not load.
bool render_load(const std::vector<uint8_t>& bytes);

// Renders `frames` more frames; appends them to `out` when it is given.
void render_frames(int64_t frames, std::vector<MixFrame>* out = nullptr);

// Renders until sequencer_tick has run `ticks` more times and the frames of
// the last of those ticks are mixed: the next frame begins a new tick.
void render_ticks(int64_t ticks, std::vector<MixFrame>* out = nullptr);

// Frames rendered since render_load.
int64_t render_frames_done();
