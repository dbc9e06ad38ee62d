// The player's private heap: zero-filled blocks, released all at once.
#include "player/module.h"

namespace player {

HANDLE player_heap;

void* player_alloc(size_t bytes) {
  // Only the loader allocates, before the feeder thread exists: no serialisation.
  return HeapAlloc(player_heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, bytes);
}

}  // namespace player
