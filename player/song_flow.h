// The song's course without its sound (SongFlow, song.h) for the program-wide
// song: the run of the real sequencer that song_measure makes, once after
// each load.
#pragma once

#include "player/song.h"

namespace player {

// The flow of the program-wide song, worked out on the first call after each
// load and kept until the next; null when nothing is loaded.
const SongFlow* song_flow_of_loaded();

}  // namespace player
