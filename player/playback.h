// The part of starting playback that playing on the device and rendering
// offline share.
#pragma once

#include <cstdint>

// With the input source selected: clears the voices and channels, creates the
// private heap, loads the module from source and starts its playback fields
// and the master volume. 0 on failure; player_stop then releases what it took.
int32_t player_load(const void* source);
