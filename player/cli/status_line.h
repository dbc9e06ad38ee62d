// The one line that shows a playing song, made to fit a terminal's width.
#pragma once

#include <cstdint>
#include <string>

struct StatusFields {
  std::string title;       // the module's title, or its file name when it has none (shown escaped)
  uint32_t time_ms = 0;    // where the song stands
  uint32_t length_ms = 0;
  bool ends = true;        // false: the song has no length
  uint32_t order = 0, orders = 1;
  uint32_t pattern = 0, patterns = 1;
  uint32_t row = 0, rows = 64;  // rows: the most any pattern has, for a steady width
  uint32_t speed = 0, bpm = 0;
  uint32_t level = 0;      // as player_get_level: left << 16 | right, each 0..32768
  bool paused = false;
  uint32_t volume = 64;    // 0..64; shown below 64
  uint32_t file = 1, files = 1;  // the song's place among the files played
  std::string muted;       // "mute 1 3": the channels muted, shown last where room is left
};

// The line for a terminal `width` columns wide: at most width - 1 characters,
// so that it never wraps (a character in the last column can).
//
// The fields appear in a fixed order: the file's place, title, time/length,
// order, pattern, row, speed/BPM, the meter and the state ("paused", or the
// volume when below 64; paused wins when both apply). Each has a width that
// stays the same for the whole song, the state's included when it is blank,
// so that no field moves when another changes; which fields are shown
// depends on the width alone. When they do not all fit, the title is first
// cut (to 10 characters at least) and the meter narrowed (to 4 a bar), then
// fields are left out in this order: the file's place, the meter, speed/BPM,
// the pattern, the title, the order and row; the time and the state stay.
// Room left over widens the title to its whole length, then makes room for
// the muted channels, shown last, then widens the meter up to 16 a bar: a
// change of the muted channels narrows or widens the meter (and moves the
// state after it), so that they are seen whenever the line has room for
// them beside the least meter.
std::string status_line(const StatusFields& fields, int width);

// "3:05.2" for a time in milliseconds: minutes, seconds and tenths.
std::string status_time(uint32_t ms, bool tenths);
// A song's length: "1:21" in whole seconds, with tenths under a second
// ("0:00.5", to the nearest tenth) where whole seconds would read 0:00.
std::string status_length(uint32_t ms);
