// The song's length. Not measured yet: the query answers 0 until the song's
// end is found by its own pass over the orders.
#include "player/player.h"

uint32_t player_song_length_ms() { return 0; }
