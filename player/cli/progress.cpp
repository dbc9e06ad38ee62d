// The progress line: drawn over itself with a carriage return on stderr,
// erased at the end.
#include "player/cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "player/cli/status_line.h"
#include "player/cli/terminal.h"

namespace {

constexpr auto redraw_every = std::chrono::milliseconds(100);  // ten times a second at most

uint32_t ms_of(uint64_t frames, uint32_t rate) { return static_cast<uint32_t>(frames * 1000 / rate); }

std::string speed_text(double song_seconds, double seconds_taken) {
  if (!(seconds_taken > 0)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "  %.1fx", song_seconds / seconds_taken);
  return text;
}

}  // namespace

std::string progress_song_line(const std::string& song, uint64_t done_frames, uint64_t total_frames, uint32_t rate,
                               double seconds_taken, size_t room) {
  // The total is an estimate when the song loops: the line never claims
  // more than 99% before the end.
  total_frames = std::max(total_frames, done_frames);
  const unsigned percent = total_frames == 0 ? 0 : static_cast<unsigned>(std::min<uint64_t>(done_frames * 100 / total_frames, 99));
  char text[96];
  std::snprintf(text, sizeof text, "  %3u%%  %s/%s", percent, status_time(ms_of(done_frames, rate), false).c_str(),
                status_time(ms_of(total_frames, rate), false).c_str());
  const std::string rest = text + speed_text(static_cast<double>(done_frames) / rate, seconds_taken);
  // A narrow terminal cuts the song's name, not the figures after it.
  return song.substr(0, room > rest.size() ? room - rest.size() : 0) + rest;
}

std::string progress_shelf_line(size_t finished, size_t songs, double fraction, double song_seconds, double seconds_taken) {
  char text[96];
  std::snprintf(text, sizeof text, "%zu/%zu songs  %3u%%  %s rendered", finished, songs,
                static_cast<unsigned>(std::clamp(fraction, 0.0, 0.99) * 100),
                status_time(static_cast<uint32_t>(song_seconds * 1000), false).c_str());
  return text + speed_text(song_seconds, seconds_taken);
}

void progress_begin(Progress* progress, bool shown) {
  *progress = Progress{};
  progress->shown = shown && isatty(STDERR_FILENO) != 0;
  progress->start = std::chrono::steady_clock::now();
}

bool progress_due(Progress* progress, double* seconds_taken) {
  if (!progress->shown) return false;
  const auto now = std::chrono::steady_clock::now();
  if (progress->drawn && now - progress->last_drawn < redraw_every) return false;
  progress->last_drawn = now;
  *seconds_taken = std::chrono::duration<double>(now - progress->start).count();
  return true;
}

// The line leaves the last column free, so that it never wraps, and two
// more for the "^C" the terminal echoes after it when the render is
// interrupted, so that the line erased then is the line drawn.
size_t progress_room() {
  const int width = terminal_width(STDERR_FILENO);
  return width > 3 ? static_cast<size_t>(width - 3) : 0;
}

void progress_draw(Progress* progress, const std::string& line) {
  const size_t room = progress_room();
  std::fprintf(stderr, "\r%s\x1b[K", line.substr(0, room).c_str());
  std::fflush(stderr);
  progress->drawn = true;
}

void progress_end(Progress* progress) {
  if (progress->drawn) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }
  progress->drawn = false;
}
