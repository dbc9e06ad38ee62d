// Live play: the module on the sound device, one status line kept up to date,
// keys read raw from the terminal.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "player/cli/cli.h"
#include "player/module.h"
#include "player/player.h"

namespace {

constexpr int32_t file_mode = 2;       // player_play's mode for a path
constexpr int refresh_ms = 50;         // the status line is redrawn 20 times a second
constexpr uint32_t volume_step = 4;    // + and - move the volume by 4 of 64
constexpr uint32_t full_volume = 64;
constexpr int meter_width = 20;        // characters of each level bar
constexpr double meter_range_db = 48;  // the bar spans 48 dB below full scale
constexpr double full_scale = 32768;   // the largest mean absolute value
constexpr char escape_key = 27;

// The bar's length for a mean absolute value, on a decibel scale.
int meter_length(uint32_t mean) {
  if (mean == 0) return 0;
  double db = 20 * std::log10(mean / full_scale);
  return std::clamp(static_cast<int>(std::lround((db + meter_range_db) / meter_range_db * meter_width)), 0,
                    meter_width);
}

void draw_status(bool paused, uint32_t volume) {
  uint32_t level = player_get_level();
  uint32_t ms = player_get_time();
  char left[meter_width + 1] = {};
  char right[meter_width + 1] = {};
  std::memset(left, '#', meter_length(level >> 16));
  std::memset(right, '#', meter_length(level & 0xFFFF));  // right: the low 16 bits
  std::printf("\r%-20s %3u:%02u.%u  L %-20s R %-20s vol %2u%s\x1b[K", player_get_title(), ms / 60000,
              ms / 1000 % 60, ms / 100 % 10, left, right, volume, paused ? " paused" : "");
  std::fflush(stdout);
}

// The terminal in raw mode (no line buffering, no echo) while this lives.
struct RawTerminal {
  termios saved{};
  bool active = false;
  RawTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
};

}  // namespace

int cli_play_live(const CliOptions& options) {
  module_load_failure = LoadFailure::ok;
  if (player_play(options.module_path, 0, file_mode) == 0) {
    bool loaded = module_load_failure == LoadFailure::ok;  // no load failed: the device or the thread did
    return cli_fail(options.module_path, loaded ? "no sound device could be opened"
                                                : load_failure_text(module_load_failure));
  }
  uint64_t frames = 0;
  const bool ends = cli_frames_to_play(options, &frames);
  const uint32_t end_ms = static_cast<uint32_t>(std::min<uint64_t>(frames * 20 / 882, UINT32_MAX));  // 882 frames: 20 ms
  uint32_t volume = full_volume;
  player_set_volume(volume);
  bool paused = false;
  bool input_open = true;  // false once stdin has ended
  RawTerminal terminal;
  for (bool quit = false; !quit;) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (input_open && poll(&input, 1, refresh_ms) > 0) {
      char keys[16];
      ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
      input_open = count > 0;
      // A lone Escape quits; an escape sequence (an arrow key) is ignored.
      if (count == 1 && keys[0] == escape_key) quit = true;
      for (ssize_t i = 0; i < count && keys[0] != escape_key; ++i) {
        switch (keys[i]) {
          case ' ': paused = !paused; paused ? player_pause() : player_resume(); break;
          case '+': case '=': volume = std::min(volume + volume_step, full_volume); player_set_volume(volume); break;
          case '-': volume = volume > volume_step ? volume - volume_step : 0; player_set_volume(volume); break;
          case 'q': case 'Q': quit = true; break;
          default: break;
        }
      }
    } else if (!input_open) {
      poll(nullptr, 0, refresh_ms);
    }
    draw_status(paused, volume);
    if (ends && player_get_time() >= end_ms) quit = true;
  }
  player_stop();
  std::printf("\n");
  return 0;
}
