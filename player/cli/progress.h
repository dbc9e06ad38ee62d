// The progress of renders into files, on one line of stderr while they run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
  bool shown = false;  // stderr is a terminal and -q was not given
  bool drawn = false;
  std::chrono::steady_clock::time_point start, last_drawn;
};

// Starts the line; nothing is drawn when `shown` is false or stderr is no
// terminal.
void progress_begin(Progress* progress, bool shown);
// Whether a redraw is due (at most ten a second), and the seconds since the start.
bool progress_due(Progress* progress, double* seconds_taken);
// Draws the line, cut to the terminal's width.
void progress_draw(Progress* progress, const std::string& line);
// Clears the line, leaving the terminal as it was.
void progress_end(Progress* progress);

// The characters a line may take on stderr's terminal: its width less three.
size_t progress_room();

// One song: "song  45%  0:36/1:21  52.3x", the speed as a multiple of real
// time; the song's name cut so that the line takes at most `room` characters.
std::string progress_song_line(const std::string& song, uint64_t done_frames, uint64_t total_frames, uint32_t rate,
                               double seconds_taken, size_t room);
// Several: "3/12 songs  41%  5:10 rendered  52.3x".
std::string progress_shelf_line(size_t finished, size_t songs, double fraction, double song_seconds, double seconds_taken);
