// The program-wide player of player.h: one static, program-lifetime song and
// the device that plays it, and what playing on the device and rendering
// into the caller's buffer share.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "player/input_sources.h"
#include "player/output.h"
#include "player/player.h"
#include "player/song.h"

namespace player {

// Why the last player_play or player_load failed, for player_get_failure:
// none after a success; module when the module did not load (and the song's
// load_failure says why).
enum class PlayFailure : uint8_t { none, device, thread, module };

// The one static, program-lifetime instance behind the calls of player.h:
// the song, its device, and the calls' own state.
struct ProgramPlayer {
  Song song;
  Device device;
  PlayFailure failure;
  int32_t start_order;  // see playback_start_order
  bool render_loaded;   // see render_loaded
};
extern ProgramPlayer program_player;

inline Song& program_song = program_player.song;
inline Device& program_device = program_player.device;

// The program-wide song's module and channels under the names the front
// ends still read them by.
inline Module& module = program_song;
inline Channel (&channels)[channel_max] = program_song.channels;

// What the device plays and the render writes: PCM, 2 channels,
// PLAYER_FRAME_RATE frames a second, 16 bits: 4 bytes a frame.
constexpr WAVEFORMATEX player_output_format = {WAVE_FORMAT_PCM, 2, PLAYER_FRAME_RATE, PLAYER_FRAME_RATE * 4, 4, 16, 0};

// Song time after a number of frames at PLAYER_FRAME_RATE, in whole
// milliseconds: 882 frames make 20 ms, taken from the whole count so that no
// remainder is lost on the way.
constexpr uint64_t playback_ms_after(uint64_t frames) { return frames * 20 / 882; }

// With the input source selected: loads the module from source into the
// program-wide song and starts its playback fields and the master volume. 0
// on failure; player_stop then releases what it took.
int32_t player_prepare(SourceReader& reader, const void* source);

// The order at whose row 0 the next player_prepare starts the song, so that
// a player starts there before the device's buffer is filled; 0 (the song's
// start) again after each prepare. An order beyond the song is not taken.
inline int32_t& playback_start_order = program_player.start_order;

inline PlayFailure& player_failure = program_player.failure;

// Set by player_load, cleared by player_stop: the module is loaded for
// rendering into the caller's buffer (and not playing on the device).
inline bool& render_loaded = program_player.render_loaded;

// Ends rendering into the caller's buffer: forgets the block in hand.
void render_release();

// The queries for a module loaded for rendering: the level of the block the
// last frame rendered lies in, the song time of the frames rendered, the
// position of the last frame rendered.
uint32_t render_level();
uint32_t render_time();
uint32_t render_position();
// The speed and BPM of the block the last frame rendered lies in.
uint32_t render_tempo();

}  // namespace player
