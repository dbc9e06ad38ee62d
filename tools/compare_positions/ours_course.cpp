// Our player's course: the song loaded for rendering and rendered through
// its first pass (as long as the song's dry run measures it), the tick hook
// noting each tick that starts a row. The position a tick leaves behind is
// the row it played.
#include <algorithm>

#include "player/module.h"
#include "player/song.h"
#include "player/playback.h"
#include "player/sequencer.h"
#include "player/player.h"
#include "player/song_flow.h"
#include "tools/compare_positions/course.h"

namespace {

Course* noting;
uint64_t frames_wanted;

void note_tick(void*, const player::Song& song, uint64_t frames_before, int32_t tick_before) {
  if (tick_before == 0 && frames_before < frames_wanted) noting->rows.push_back({song.order, song.row, frames_before});
  noting->last_tick_frames = static_cast<uint64_t>(std::max(song.samples_per_tick, 1));
}

}  // namespace

Course ours_course(const std::vector<uint8_t>& bytes, OurRules rules) {
  Course course;
  player::program_song.rules = rules == OurRules::tracker ? player::SongRules::tracker : player::SongRules::strict;
  if (player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY) == 0) {
    course.failure = player_get_failure();
    return course;
  }
  course.loaded = true;
  const player::SongFlow* flow = player::song_flow_of_loaded();
  course.cut = flow == nullptr || !flow->ends || flow->first_pass_frames > course_limit_frames;
  frames_wanted = course.cut ? course_limit_frames : flow->first_pass_frames;
  noting = &course;
  player::program_song.tick_hook = note_tick;
  constexpr uint32_t piece = 4096;
  static int16_t values[piece * 2];
  for (uint64_t done = 0; done < frames_wanted; done += piece)
    player_render(values, static_cast<uint32_t>(std::min<uint64_t>(piece, frames_wanted - done)));
  player::program_song.tick_hook = nullptr;
  player_stop();
  course.frames = frames_wanted;
  return course;
}
