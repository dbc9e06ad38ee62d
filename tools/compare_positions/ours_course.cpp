// Our player's course, through the qv_ interface as any program sees it: the
// song opened under the rule set, rendered through its passes, the tick
// hook noting each tick that starts a row. The position a tick leaves behind
// is the row it played.
#include <quintavell/quintavell.h>

#include "tools/compare_positions/course.h"

namespace {

void note_tick(void* user, const qv_tick* tick) {
  Course* course = static_cast<Course*>(user);
  if (tick->tick == 0) course->rows.push_back({tick->order, tick->row, tick->frame});
  course->last_tick_frames = tick->frame;  // the last tick's start, until the render ends
}

}  // namespace

Course ours_course(const std::vector<uint8_t>& bytes, OurRules rules, int passes) {
  Course course;
  qv_options options = QV_OPTIONS_INIT;
  options.rate = course_rate;
  options.rules = rules == OurRules::tracker ? QV_RULES_TRACKER : QV_RULES_STRICT;
  options.passes = passes;
  qv_status status = QV_OK;
  qv_song* song = qv_open_memory(bytes.data(), bytes.size(), &options, &status);
  if (song == nullptr) {
    course.failure = qv_status_text(status);
    return course;
  }
  course.loaded = true;
  course.cut = qv_length_ms(song) == 0;
  qv_set_tick_hook(song, note_tick, &course);
  constexpr size_t piece = 4096;
  static int16_t values[piece * 2];
  for (size_t frames = 1; frames != 0 && course.frames < course_limit_frames; course.frames += frames)
    frames = qv_render_s16(song, values, piece);
  course.last_tick_frames = course.frames - course.last_tick_frames;
  qv_close(song);
  return course;
}
