// How much of a song to play: a given span of song time, or whole passes of
// the song from the start order, as the song's dry run measured them.
#include <cmath>

#include "player/cli/cli.h"
#include "player/playback.h"
#include "player/song_flow.h"

using namespace player;

namespace {

constexpr double frames_per_second = PLAYER_FRAME_RATE;

}  // namespace

uint64_t cli_order_frames(int32_t order, uint64_t otherwise) {
  const SongFlow* flow = song_flow_of_loaded();
  if (flow == nullptr || order < 0 || order > 255 || flow->order_frames[order] == song_flow_never) return otherwise;
  return flow->order_frames[order];
}

PlaySpan cli_play_span(const CliOptions& options) {
  PlaySpan span{};
  span.start_frames = cli_order_frames(options.start_order, 0);
  if (options.seconds > 0) {
    span.ends = true;
    span.by_seconds = true;
    span.end_frames = static_cast<uint64_t>(std::llround(options.seconds * frames_per_second));
    return span;
  }
  const SongFlow* flow = song_flow_of_loaded();
  span.ends = flow != nullptr && flow->ends && options.loops >= 0 &&
              (options.loops == 0 || flow->later_pass_frames != 0);  // a second pass that found no end
  if (span.ends)
    span.end_frames = flow->first_pass_frames + static_cast<uint64_t>(options.loops) * flow->later_pass_frames;
  return span;
}

uint32_t cli_time_in_pass(uint64_t clock_ms) {
  const SongFlow* flow = song_flow_of_loaded();
  if (flow == nullptr || !flow->ends || flow->later_pass_frames == 0) return static_cast<uint32_t>(clock_ms);
  const uint64_t first = playback_ms_after(flow->first_pass_frames);
  const uint64_t later = playback_ms_after(flow->later_pass_frames);
  if (clock_ms < first || later == 0 || later > first) return static_cast<uint32_t>(clock_ms);
  // Later passes start where the song returns, first - later into the song.
  return static_cast<uint32_t>(first - later + (clock_ms - first) % later);
}

bool cli_song_ends() {
  const SongFlow* flow = song_flow_of_loaded();
  return flow != nullptr && flow->ends;
}

uint64_t cli_song_frames() {
  const SongFlow* flow = song_flow_of_loaded();
  return flow != nullptr && flow->ends ? flow->first_pass_frames : 0;
}
