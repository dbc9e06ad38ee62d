// What player.html calls: the player's interface for a module held in the
// page's memory.
#include <emscripten.h>

#include <cstdint>

#include "player/player.h"

extern "C" {

// Plays size bytes at bytes (kept by the page until the next call): 1, or 0
// when the module does not play, player_get_failure() saying why.
EMSCRIPTEN_KEEPALIVE int page_play(const uint8_t* bytes, uint32_t size) {
  return player_play(bytes, size, PLAYER_FROM_MEMORY) != 0 ? 1 : 0;
}

// The state of the block being heard, for the page: its song time in ms, its
// level (left in the high 16 bits) and the position (order in the high 16
// bits, row in the low), in three values that stay where they are.
EMSCRIPTEN_KEEPALIVE const uint32_t* page_status() {
  static uint32_t time_level_position[3];
  time_level_position[0] = player_get_time();
  time_level_position[1] = player_get_level();
  time_level_position[2] = player_get_position();
  return time_level_position;
}

// For bench/web/browser_speed.py: the milliseconds this page takes to render
// `seconds` of the module offline (player_load, then player_render in
// blocks of 1024 frames); -1 when it does not load.
EMSCRIPTEN_KEEPALIVE double page_render_milliseconds(const uint8_t* bytes, uint32_t size, uint32_t seconds) {
  static int16_t block[2 * 1024];
  const double start = emscripten_get_now();
  if (player_load(bytes, size, PLAYER_FROM_MEMORY) == 0) return -1;
  for (uint64_t done = 0; done < uint64_t{seconds} * PLAYER_FRAME_RATE; done += 1024) player_render(block, 1024);
  player_stop();
  return emscripten_get_now() - start;
}

}  // extern "C"
