// The real binary on a real X server with no window manager (Xvfb alone, as
// in a kiosk or a bare X session): the full-screen window must cover the
// screen by itself and show the intro, scaled, and Escape must end it with 0.
// What shows is found in screenshots of the whole X screen: the colour bars
// on rows 50 and 430 and the caption in the bottom right corner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "intro/intro.h"
#include "platform/posix/bitmap_file.h"

using namespace intro;

namespace {

constexpr int scale = 2;  // the X screen is twice the intro's 640 x 480
constexpr int screen_width = 640 * scale, screen_height = 480 * scale;

bool installed(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `command` through the shell in the background, output to `log`, with
// the extra environment words given; its process id.
pid_t start(const std::string& command, const std::string& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setpgid(0, 0);  // its own group, so that a kill reaches what the shell started
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for the process to end: nothing while it still runs,
// else its exit status (-1 when a signal ended it).
std::optional<int> wait_for(pid_t pid, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string read_text(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The intro's pixel (x, y) in the screenshot.
uint32_t shown_at(const DecodedBitmap& shot, int x, int y) { return shot.at(x * scale, y * scale); }

// Row `row` of the intro holds 640 consecutive entries of the colour cycle.
bool bar_shown(const DecodedBitmap& shot, int row) {
  for (int start = 0; start < colour_cycle_length; ++start) {
    int x = 0;
    while (x < 640 && shown_at(shot, x, row) == (colour_cycle[(start + x) % colour_cycle_length] & 0xFFFFFF)) ++x;
    if (x == 640) return true;
  }
  return false;
}

// The caption sits in the intro's bottom right corner, pixel for pixel.
bool caption_shown(const DecodedBitmap& shot, const DecodedBitmap& caption) {
  for (int y = 0; y < caption.height; ++y)
    for (int x = 0; x < caption.width; ++x)
      if (shown_at(shot, 640 - caption.width + x, 480 - caption.height + y) != caption.at(x, y)) return false;
  return true;
}

TEST(ScreenProgram, FullScreenShowsTheIntroOnXvfbWithoutAWindowManager) {
  for (const char* tool : {"Xvfb", "import", "xdotool"}) {
    if (!installed(tool))
      GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh installs Xvfb, ImageMagick and xdotool)";
  }
  const std::string stem = testing::TempDir() + "screen_" + std::to_string(getpid());
  DecodedBitmap caption;
  ASSERT_TRUE(bitmap_file_load((std::string(QUINTAVELL_SOURCE_DIR) + "/resources/caption.bmp").c_str(), &caption));

  // Xvfb picks a free display and writes its number to descriptor 3.
  const std::string display_file = stem + "_display";
  const pid_t xvfb = start("Xvfb -displayfd 3 -nolisten tcp -screen 0 " + std::to_string(screen_width) + "x" +
                               std::to_string(screen_height) + "x24 3>" + display_file,
                           stem + "_xvfb.log");
  std::string display;
  for (int i = 0; i < 100 && display.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display = read_text(display_file);
  }
  if (display.find('\n') == std::string::npos) {
    stop(xvfb);
    FAIL() << "Xvfb did not start: " << read_text(stem + "_xvfb.log");
  }
  display.erase(display.find('\n'));
  display.insert(0, 1, ':');
  const std::string on_display = "env DISPLAY=" + display + " ";

  const std::string program_log = stem + "_program.log";
  const pid_t program = start("env -u QUINTAVELL_VIDEO -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display +
                                  " QUINTAVELL_AUDIO=null '" QUINTAVELL_EXE "'",
                              program_log);
  const std::string shot_file = stem + ".bmp";
  bool shown = false;
  std::optional<int> ended;
  for (int attempt = 0; attempt < 40 && !shown && !(ended = wait_for(program, 0.5)); ++attempt) {
    if (std::system((on_display + "import -window root BMP3:" + shot_file + " 2>/dev/null").c_str()) != 0) continue;
    DecodedBitmap shot;
    bitmap_file_load(shot_file.c_str(), &shot);
    shown = shot.width == screen_width && shot.height == screen_height && bar_shown(shot, 50) &&
            bar_shown(shot, 430) && caption_shown(shot, caption);
  }
  EXPECT_FALSE(ended) << "ended by itself with status " << *ended << ": " << read_text(program_log);
  EXPECT_TRUE(shown) << "the intro did not appear on the X screen (last screenshot: " << shot_file << ")";

  if (!ended) {
    EXPECT_EQ(std::system((on_display + "xdotool key Escape").c_str()), 0);
    ended = wait_for(program, 5);
    EXPECT_EQ(ended, std::optional<int>(0)) << "after Escape (nothing: still running)";
    if (!ended) stop(program);
  }
  EXPECT_EQ(read_text(program_log), "");  // nothing to say on a machine with a screen
  stop(xvfb);
  if (shown) std::remove(shot_file.c_str());
  for (const char* suffix : {"_display", "_xvfb.log", "_program.log"}) std::remove((stem + suffix).c_str());
}

}  // namespace
