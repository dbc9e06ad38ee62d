// The program-wide song's parts under the short names the tests of the
// player's internals use: they work on the one static instance behind the
// calls of player.h, as those calls do.
#pragma once

#include "player/input_sources.h"
#include "player/playback.h"
#include "player/song.h"

namespace player {

inline Voice (&voices)[voice_count] = program_song.voices;
inline MixFrame (&accumulation)[mix_frames_max] = program_song.accumulation;
inline char (&title)[21] = program_song.title;
inline LoadFailure& module_load_failure = program_song.load_failure;
inline HANDLE& player_heap = program_song.heap;
inline bool& position_jump_mark = program_song.position_jump_mark;
inline RowEntryState& row_entry_state = program_song.row_entry_state;

// The program-wide song's rate is set when a song opens; tests that drive
// its voices without opening one find it at 44,100.
inline const bool program_song_rate_set = (song_set_rate(program_song, 44100), true);

// A reader for the tests' loads, kept for the whole program (it is large).
inline SourceReader test_reader;

inline char* module_header() { return module_header(program_song); }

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
inline void* player_alloc(size_t bytes) { return player_alloc(program_song, bytes); }

}  // namespace player
