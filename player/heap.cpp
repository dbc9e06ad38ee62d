// The player's private heap: zero-filled blocks, released all at once.
#include "player/module.h"

namespace player {

HANDLE player_heap;

void* player_alloc(size_t bytes) {
  // Only the controlling thread allocates: the loader, before the feeder
  // thread exists, and the song's dry run (song_flow_walk) after it; the
  // feeder thread never does, so the heap needs no serialisation.
  return HeapAlloc(player_heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, bytes);
}

}  // namespace player
