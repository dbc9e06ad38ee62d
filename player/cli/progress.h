// The progress of a render into a file, on one line of stderr while it runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
  bool shown = false;          // stderr is a terminal and -q was not given
  std::string song;            // the title, or the file's name
  uint64_t total_frames = 0;   // the render's length
  std::chrono::steady_clock::time_point start, last_drawn;
  bool drawn = false;
};

// Starts the line for a render of `total_frames` frames; nothing is drawn
// when `shown` is false.
void progress_begin(Progress* progress, bool shown, const std::string& song, uint64_t total_frames);
// Redraws it for `done_frames` rendered, at most ten times a second.
void progress_update(Progress* progress, uint64_t done_frames);
// Clears the line, leaving the terminal as it was.
void progress_end(Progress* progress);

// "song  45%  0:36/1:21  52.3x" (the speed as a multiple of real time), cut
// to `width` - 1 characters.
std::string progress_line(const std::string& song, uint64_t done_frames, uint64_t total_frames, double seconds_taken,
                          int width);
