// The song's length, from the run of the real sequencer that mixes nothing.
#include "player/playback.h"
#include "player/player.h"
#include "player/song_flow.h"

using namespace player;

const SongFlow* player::song_flow_of_loaded() {
  if (program_song.heap == nullptr || program_song.patterns == nullptr) return nullptr;
  if (!program_song.measured) song_measure(program_song);
  return &program_song.flow;
}

uint32_t player_song_length_ms() {
  const SongFlow* flow = song_flow_of_loaded();
  if (flow == nullptr || !flow->ends) return 0;
  return static_cast<uint32_t>(playback_ms_after(flow->first_pass_frames));
}
