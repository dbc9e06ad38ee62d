// The song's private heap: zero-filled blocks, released all at once.
#include "player/song.h"

namespace player {

void* player_alloc(Song& song, size_t bytes) {
  // Only the thread that opens the song allocates, the loader and the record
  // of played rows, before anything renders it: the heap needs no
  // serialisation.
  return HeapAlloc(song.heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, bytes);
}

}  // namespace player
