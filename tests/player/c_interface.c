/* The player's header as a C program sees it: compiled as C99, with every
 * warning, against nothing but the public header. */
#include <stddef.h>

#include "player/player.h"

int c_interface_render(const void* bytes, size_t size, int16_t* out, uint32_t frames, char* title, size_t title_size) {
  const char* loaded;
  size_t k;
  if (player_load(bytes, (uintptr_t)size, PLAYER_FROM_MEMORY) == 0) return 0;
  loaded = player_get_title();
  for (k = 0; k + 1 < title_size && loaded[k] != '\0'; ++k) title[k] = loaded[k];
  title[k] = '\0';
  if (player_render(out, frames) != frames) return 0;
  return player_stop() == 0;
}
