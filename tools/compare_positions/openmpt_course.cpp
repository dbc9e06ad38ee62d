// libopenmpt's course: the song rendered through its passes in small pieces,
// its order and row read after each piece. A change of either starts a row,
// known to the piece it falls in; a row that follows itself directly (a
// loop of one row) is not seen as a new one, so courses are compared with
// such repeats folded (see main.cpp). The pass's length is known to a piece
// as well.
#include <libopenmpt/libopenmpt.h>

#include "tools/compare_positions/course.h"

namespace {

// The library's messages would go to the standard error: the failure is reported instead.
void ignore_message(const char*, void*) {}

}  // namespace

Course openmpt_course(const std::vector<uint8_t>& bytes, int passes) {
  Course course;
  int error = 0;
  const char* message = nullptr;
  openmpt_module* song = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), ignore_message, nullptr, nullptr,
                                                            nullptr, &error, &message, nullptr);
  if (song == nullptr) {
    course.failure = message != nullptr ? message : "does not load";
    openmpt_free_string(message);
    return course;
  }
  openmpt_free_string(message);
  course.loaded = true;
  openmpt_module_set_repeat_count(song, passes - 1);
  openmpt_module_ctl_set_text(song, "play.at_end", "stop");  // no fade-out after the end
  constexpr size_t piece = 16;  // frames: well below the shortest row (one tick of 432 frames at 255 BPM)
  course.resolution = piece;
  int16_t values[piece * 2];
  int32_t order = -1;
  int32_t row = -1;
  while (course.frames < course_limit_frames) {
    const size_t frames = openmpt_module_read_interleaved_stereo(song, course_rate, piece, values);
    if (frames == 0) break;
    const int32_t now_order = openmpt_module_get_current_order(song);
    const int32_t now_row = openmpt_module_get_current_row(song);
    if (now_order != order || now_row != row) course.rows.push_back({now_order, now_row, course.frames});
    order = now_order;
    row = now_row;
    course.frames += frames;
    const int32_t bpm = openmpt_module_get_current_tempo(song);
    if (bpm > 0) course.last_tick_frames = static_cast<uint64_t>(course_rate) * 5 / 2 / static_cast<uint64_t>(bpm);
  }
  course.cut = course.frames >= course_limit_frames;
  // The render stops as the song moves back to where it would go on: a
  // position seen in the last piece is that return, not a row played.
  if (!course.rows.empty() && course.rows.back().frame + piece >= course.frames) course.rows.pop_back();
  openmpt_module_destroy(song);
  return course;
}
