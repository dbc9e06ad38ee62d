// libxmp's course: the player run one tick at a time, its frame information
// read after each. A tick whose frame counter is 0 starts a row; the pass
// ends when the player has counted as many loops.
#include <xmp.h>

#include "tools/compare_positions/course.h"

Course xmp_course(const std::vector<uint8_t>& bytes, int passes) {
  Course course;
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) != 0) {
    course.failure = "does not load";
    xmp_free_context(context);
    return course;
  }
  course.loaded = true;
  xmp_start_player(context, course_rate, 0);  // 0: 16-bit signed stereo
  xmp_frame_info info;
  constexpr int frame_bytes = 4;  // two 16-bit values
  while (course.frames < course_limit_frames) {
    if (xmp_play_frame(context) != 0) break;
    xmp_get_frame_info(context, &info);
    if (info.loop_count >= passes) break;
    if (info.frame == 0) course.rows.push_back({info.pos, info.row, course.frames});
    course.last_tick_frames = static_cast<uint64_t>(info.buffer_size / frame_bytes);
    course.frames += course.last_tick_frames;
  }
  course.cut = course.frames >= course_limit_frames;
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return course;
}
