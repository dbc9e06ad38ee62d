// The one line that shows a playing song, made to fit a terminal's width.
#pragma once

#include <cstdint>
#include <string>

struct StatusFields {
  std::string title;       // the module's title, or its file name when it has none
  uint32_t time_ms = 0;    // where the song stands
  uint32_t length_ms = 0;  // 0: the song does not end
  uint32_t order = 0, orders = 1;
  uint32_t pattern = 0, patterns = 1;
  uint32_t row = 0, rows = 64;  // rows: the most any pattern has, for a steady width
  uint32_t speed = 0, bpm = 0;
  uint32_t level = 0;      // as player_get_level: left << 16 | right, each 0..32768
  bool paused = false;
  uint32_t volume = 64;    // 0..64; shown below 64
  uint32_t file = 1, files = 1;  // the song's place among the files played
};

// The line for a terminal `width` columns wide: at most width - 1 characters,
// so that it never wraps (a character in the last column can). The fields
// appear in a fixed order (file, title, time, position, speed/BPM, meter,
// state); when they do not all fit, the least important go first: the
// meter (which otherwise takes the room left, up to 2 x 16 characters), the
// file's place, speed/BPM, title, position; the time and the state (paused,
// volume) stay as long as anything does.
std::string status_line(const StatusFields& fields, int width);

// "3:05.2" for a time in milliseconds: minutes, seconds and tenths.
std::string status_time(uint32_t ms, bool tenths);
