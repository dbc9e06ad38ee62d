// The entry functions of the fuzz targets, shared with the test program that
// replays every kept input: what a fuzzer finds, a test can run again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzOutcome {
  bool loaded;        // the bytes loaded as a module
  const char* fault;  // the first playback rule that broke, or null
};

// Loads the bytes through the memory source as playback start does and, when
// they load, renders one block of 1,024 frames through the block renderer,
// checking the song position and the voices after it: the loader is what
// this searches.
FuzzOutcome fuzz_load(const uint8_t* data, size_t size);

// Builds a well-formed module with the XM writer from the bytes (channels,
// tempo, orders, pattern cells, effects, samples and envelope points all
// taken from them) and plays 0.14 s of it (fewer blocks after 256 ticks),
// checking after every block what fuzz_load checks, and the rows played
// against the song's dry run. Such a module must load.
FuzzOutcome fuzz_sequencer(const uint8_t* data, size_t size);

// Drives the public interface with the bytes: the first 5 choose the rate
// (7,999 to 192,001 frames a second, one past each end of the range too),
// passes and rules and how many calls follow (up to 12, 4 bytes each:
// renders of odd lengths in 16-bit and float, seeks by time and to orders,
// channel and master volumes, every query); the rest is the module. Each
// result is held to what the header promises.
FuzzOutcome fuzz_song(const uint8_t* data, size_t size);

struct FuzzSeed {
  std::string name;
  std::vector<uint8_t> bytes;
};

// XM modules made with the XM writer that reach the loader's and the
// replay engine's main paths: seeds for fuzz_load.
std::vector<FuzzSeed> fuzz_seed_modules();
// Byte strings for fuzz_sequencer.
std::vector<FuzzSeed> fuzz_seed_sequencer_inputs();
// The seed modules behind scripts of every kind of call, at rates across the
// range: inputs for fuzz_song.
std::vector<FuzzSeed> fuzz_seed_song_inputs();
