// One song's course through its first passes, as each player plays it: the
// (order, row) at the start of every row, the frame at which that row
// starts, and the length of the pass in frames at 44,100 a second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t course_rate = 44100;
// A pass that has not ended by then is cut there (and marked so).
constexpr uint64_t course_limit_frames = uint64_t{60} * 60 * course_rate;

struct RowStart {
  int32_t order;
  int32_t row;
  uint64_t frame;  // the first frame of the row
};

struct Course {
  bool loaded = false;
  std::string failure;     // why it did not load
  bool cut = false;        // the pass had not ended at course_limit_frames
  std::vector<RowStart> rows;
  uint64_t frames = 0;     // the length of the first pass
  uint64_t resolution = 1; // frames to which the row starts are known
  uint64_t last_tick_frames = 882;  // the length of a tick at the end of the pass
};

// Our player under one of its rule sets, the way a program opens a song.
enum class OurRules { tracker, strict };
// Each plays `passes` passes of the song (each player ending a pass where it
// sees the song come back); `frames` is then the length of them all.
Course ours_course(const std::vector<uint8_t>& bytes, OurRules rules, int passes);

// The two peers, through their public calls only.
Course xmp_course(const std::vector<uint8_t>& bytes, int passes);
Course openmpt_course(const std::vector<uint8_t>& bytes, int passes);
