// How much of a song to play: a given span of song time, or whole passes of
// the song as its dry run measured them.
#include <cmath>

#include "player/cli/cli.h"
#include "player/song_flow.h"

bool cli_frames_to_play(const CliOptions& options, uint64_t* frames) {
  constexpr double frames_per_second = 44100;
  if (options.seconds > 0) {
    *frames = static_cast<uint64_t>(std::llround(options.seconds * frames_per_second));
    return true;
  }
  const SongFlow* flow = song_flow_of_loaded();
  if (flow == nullptr || !flow->ends || options.loops < 0) return false;
  if (options.loops > 0 && flow->later_pass_frames == 0) return false;  // the second pass found no end
  *frames = flow->first_pass_frames + static_cast<uint64_t>(options.loops) * flow->later_pass_frames;
  return true;
}
