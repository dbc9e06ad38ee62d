// The song's length, from the dry run of its position rules.
#include "player/playback.h"
#include "player/player.h"
#include "player/song_flow.h"

using namespace player;

uint32_t player_song_length_ms() {
  const SongFlow* flow = song_flow_of_loaded();
  if (flow == nullptr || !flow->ends) return 0;
  return static_cast<uint32_t>(playback_ms_after(flow->first_pass_frames));
}
