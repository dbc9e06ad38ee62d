// The program-wide song rendered into the caller's buffer (player_load,
// player_render), and its queries.
#include <algorithm>

#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song.h"

using namespace player;

// The player is stopped before the null test, so a null source still ends what was playing,
// returns 0 and leaves the failure at none. A source that cannot be prepared leaves it at module.
int32_t player_load(const void* source, uintptr_t second, int32_t mode) {
  player_stop();
  player_failure = PlayFailure::none;
  if (source == nullptr) return 0;
  SourceReader reader;
  input_source_select(reader, mode, second);
  if (player_prepare(reader, source) == 0) {
    player_failure = PlayFailure::module;
    return player_stop();
  }
  // Set only after the song is prepared; until then both render calls return 0 frames.
  render_loaded = true;
  return 1;
}

void player::render_release() { render_loaded = false; }

uint32_t player_render(int16_t* out, uint32_t frames) {
  return render_loaded ? static_cast<uint32_t>(song_render_s16(program_song, out, frames)) : 0;
}

uint32_t player_render_float(float* out, uint32_t frames) {
  return render_loaded ? static_cast<uint32_t>(song_render_float(program_song, out, frames)) : 0;
}

int32_t player_seek_order(int32_t order) {
  // Either path counts as loaded: a song rendered by the caller, or one playing on an open device.
  const bool loaded = render_loaded || program_device.handle.load() != nullptr;
  if (!loaded || order < 0 || order >= sequencer_order_count(program_song)) return 0;
  if (render_loaded) {
    // Here the caller is the one rendering, so the seek may also drop the rest of the block in
    // hand at once.
    song_seek_order(program_song, order, 0);
  } else {
    // The feeder thread takes it with the next block it renders.
    program_song.seek_row.store(0, std::memory_order_relaxed);
    // The order goes last, with release, so a thread that acquires it also sees the row stored
    // before it.
    program_song.seek_order.store(order, std::memory_order_release);
  }
  return 1;
}

uint32_t player::render_level() { return song_level(program_song); }

// Counted as the song time on the device is.
uint32_t player::render_time() { return static_cast<uint32_t>(playback_ms_after(program_song.frames_delivered)); }

uint32_t player::render_tempo() { return song_block_tempo(program_song); }

uint32_t player::render_position() { return song_position_now(program_song); }
