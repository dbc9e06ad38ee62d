// The progress line: drawn over itself with a carriage return on stderr,
// erased at the end.
#include "player/cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "player/cli/status_line.h"
#include "player/cli/terminal.h"
#include "player/player.h"

namespace {

constexpr auto redraw_every = std::chrono::milliseconds(100);  // ten times a second at most
constexpr double frames_per_ms = PLAYER_FRAME_RATE / 1000.0;

uint32_t ms_of(uint64_t frames) { return static_cast<uint32_t>(static_cast<double>(frames) / frames_per_ms); }

}  // namespace

std::string progress_line(const std::string& song, uint64_t done_frames, uint64_t total_frames, double seconds_taken,
                          int width) {
  const unsigned percent = total_frames == 0 ? 100 : static_cast<unsigned>(done_frames * 100 / total_frames);
  const double song_seconds = static_cast<double>(done_frames) / PLAYER_FRAME_RATE;
  char speed[32] = "";
  if (seconds_taken > 0) std::snprintf(speed, sizeof speed, "  %.1fx", song_seconds / seconds_taken);
  char text[96];
  std::snprintf(text, sizeof text, "  %3u%%  %s/%s%s", percent, status_time(ms_of(done_frames), false).c_str(),
                status_time(ms_of(total_frames), false).c_str(), speed);
  std::string line = song + text;
  const size_t room = width > 1 ? static_cast<size_t>(width - 1) : 0;
  return line.size() > room ? line.substr(0, room) : line;
}

void progress_begin(Progress* progress, bool shown, const std::string& song, uint64_t total_frames) {
  *progress = Progress{};
  progress->shown = shown && isatty(STDERR_FILENO) != 0;
  progress->song = song;
  progress->total_frames = total_frames;
  progress->start = std::chrono::steady_clock::now();
}

void progress_update(Progress* progress, uint64_t done_frames) {
  if (!progress->shown) return;
  const auto now = std::chrono::steady_clock::now();
  if (progress->drawn && now - progress->last_drawn < redraw_every) return;
  progress->last_drawn = now;
  progress->drawn = true;
  const double taken = std::chrono::duration<double>(now - progress->start).count();
  std::fprintf(stderr, "\r%s\x1b[K",
               progress_line(progress->song, done_frames, progress->total_frames, taken, terminal_width(STDERR_FILENO)).c_str());
  std::fflush(stderr);
}

void progress_end(Progress* progress) {
  if (progress->drawn) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }
  progress->drawn = false;
}
