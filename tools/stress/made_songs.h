// Songs for the stress program made with the XM writer: each from a fixed
// pseudo-random sequence, so that every run makes the same files.
#pragma once

#include <cstdint>
#include <vector>

// Song k of a series: 2 to 32 channels, linear or Amiga frequencies, 8-bit,
// 16-bit and ADPCM samples with every loop kind, envelopes with sustain and
// loop, notes with effects and volume-column commands in most cells, and
// orders that repeat patterns and jump back.
std::vector<uint8_t> made_song(int k);
