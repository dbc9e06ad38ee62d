// The program-wide song's parts under the short names that the tests of the
// calls of player.h and of the program-wide device use: they work on the
// one static instance behind those calls. Tests of the player's internals
// make song records of their own (owned_song.h).
#pragma once

#include "player/input_sources.h"
#include "player/playback.h"
#include "player/song.h"

namespace player {

inline Module& module = program_song;
inline Channel (&channels)[channel_max] = program_song.channels;
inline Voice (&voices)[voice_count] = program_song.voices;
inline MixFrame (&accumulation)[mix_frames_max] = program_song.accumulation;
inline char (&title)[21] = program_song.title;
inline LoadFailure& module_load_failure = program_song.load_failure;
inline HANDLE& player_heap = program_song.heap;

// A reader for the tests' loads, kept for the whole program (it is large).
inline SourceReader test_reader;

// The program-wide device's buffer and block status, and its block renderer.
inline int16_t (&output_buffer)[output_block_count * output_block_values] = program_device.buffer;
inline BlockStatus (&block_status)[output_block_count] = program_device.status;
inline uint32_t& render_block_index = program_device.render_block_index;
inline std::atomic<uint32_t>& played_block = program_device.played_block;
inline std::atomic<int32_t>& output_divisor = program_song.divisor;
inline void output_render_block() {
  program_device.song = &program_song;
  output_render_block(program_device);
}
inline void output_render_block_into(int16_t* out, bool sums_kept) { song_render_block(program_song, out, sums_kept); }
// Converts the accumulation area into block b of the device's buffer and sets its level.
inline void output_convert_block(uint32_t block) {
  song_convert_block(program_song, output_buffer + block * output_block_values);
  block_status[block].level.store(program_song.block_level);
}

}  // namespace player
