// The status line: every field at a width that stays the same for the whole
// song, then as many as fit the terminal, left out in one fixed order.
#include "player/cli/status_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr int meter_most = 16;         // characters of each level bar at most
constexpr int meter_least = 4;         // below that the meter is left out
constexpr int title_least = 10;        // a longer title is cut no shorter than this
constexpr int title_most = 20;         // an XM title's own limit
constexpr double meter_range_db = 48;  // a bar spans 48 dB below full scale
constexpr double full_scale = 32768;   // the largest mean absolute value
constexpr int state_width = 6;         // "paused", "vol 40"

int digits(uint32_t value) { return value < 10 ? 1 : 1 + digits(value / 10); }

std::string format(const char* pattern, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// The bar's length for a mean absolute value, on a decibel scale.
int bar_length(uint32_t mean, int width) {
  if (mean == 0) return 0;
  const double db = 20 * std::log10(mean / full_scale);
  return std::clamp(static_cast<int>(std::lround((db + meter_range_db) / meter_range_db * width)), 0, width);
}

std::string bar(uint32_t mean, int width) {
  const int filled = bar_length(mean, width);
  return std::string(filled, '#') + std::string(width - filled, '-');
}

std::string padded(std::string text, size_t width, bool right) {
  if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
  return text;
}

// The fields in the order they are shown.
enum Slot { file_slot, title_slot, time_slot, order_slot, pattern_slot, row_slot, speed_slot, meter_slot, state_slot, slots };
// The order in which they are left out; time and state never are.
constexpr std::array<Slot, 6> drop_order = {file_slot, meter_slot, speed_slot, pattern_slot, title_slot, order_slot};

}  // namespace

std::string status_time(uint32_t ms, bool tenths) {
  return tenths ? format("%u:%02u.%u", ms / 60000, ms / 1000 % 60, ms / 100 % 10)
                : format("%u:%02u", ms / 60000, ms / 1000 % 60);
}

std::string status_length(uint32_t ms) {
  if (ms >= 1000) return status_time(ms, false);
  const uint32_t tenths = std::clamp<uint32_t>((ms + 50) / 100, ms > 0 ? 1 : 0, 9);
  return format("0:00.%u", tenths);
}

std::string status_line(const StatusFields& f, int width) {
  const int room = width - 1;
  std::array<std::string, slots> text;
  std::array<int, slots> least{}, most{};
  std::array<bool, slots> shown{};
  shown.fill(true);

  if (f.files > 1) {
    text[file_slot] = format("[%u/%u]", f.file, f.files);
  } else {
    shown[file_slot] = false;
  }
  const std::string title = f.title.substr(0, title_most);
  text[title_slot] = title;
  const std::string length = f.ends ? status_length(f.length_ms) : std::string("-:--");
  // The time takes the width of the longest it reaches: the length's, or
  // for a song without end, ten minutes'.
  const size_t time_width = status_time(f.ends ? std::max(f.time_ms, f.length_ms) : std::max(f.time_ms, 600000u), true).size();
  text[time_slot] = padded(status_time(f.time_ms, true), time_width, true) + "/" + length;
  text[order_slot] = format("ord %0*u/%u", digits(f.orders - 1), f.order, f.orders);
  text[pattern_slot] = format("pat %0*u", digits(f.patterns - 1), f.pattern);
  text[row_slot] = format("row %0*u", digits(f.rows - 1), f.row);
  text[speed_slot] = format("%2u/%3ubpm", f.speed, f.bpm);
  if (f.paused) {
    text[state_slot] = "paused";
  } else if (f.volume < 64) {
    text[state_slot] = format("vol %u", f.volume);
  }
  for (int s = 0; s < slots; ++s) least[s] = most[s] = static_cast<int>(text[s].size());
  least[state_slot] = most[state_slot] = std::max<int>(state_width, static_cast<int>(text[state_slot].size()));
  least[title_slot] = std::min<int>(title_least, most[title_slot]);
  least[meter_slot] = 4 + 2 * meter_least;  // "L" bar " R" bar
  most[meter_slot] = 4 + 2 * meter_most;
  if (title.empty()) shown[title_slot] = false;

  // The order and the row go together: the row is left out with the order.
  const auto needed = [&] {
    int total = -1;  // no space before the first
    for (int s = 0; s < slots; ++s)
      if (shown[s]) total += least[s] + 1;
    return total;
  };
  for (const Slot drop : drop_order) {
    if (needed() <= room) break;
    shown[drop] = false;
    if (drop == order_slot) shown[row_slot] = false;
  }
  int spare = room - needed();
  std::array<int, slots> widths = least;
  if (shown[title_slot]) {
    const int more = std::clamp(spare, 0, most[title_slot] - least[title_slot]);
    widths[title_slot] += more;
    spare -= more;
  }
  // The muted channels, when they fit, come before a longer meter.
  const int mute_width = static_cast<int>(f.muted.size()) + 1;
  const bool mute_shown = !f.muted.empty() && spare >= mute_width;
  if (mute_shown) spare -= mute_width;
  if (shown[meter_slot]) {
    const int bar_width = meter_least + std::clamp(spare / 2, 0, meter_most - meter_least);
    std::string meter(1, 'L');
    meter += bar(f.level >> 16, bar_width);
    meter += " R";
    meter += bar(f.level & 0xFFFF, bar_width);
    text[meter_slot] = std::move(meter);
    widths[meter_slot] = static_cast<int>(text[meter_slot].size());
  }

  std::string line;
  for (int s = 0; s < slots; ++s) {
    if (!shown[s]) continue;
    if (!line.empty()) line += ' ';
    line += padded(text[s].substr(0, static_cast<size_t>(widths[s])), static_cast<size_t>(widths[s]), false);
  }
  if (mute_shown) {
    line += ' ';
    line += f.muted;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();  // a blank state at the end
  return line.substr(0, static_cast<size_t>(std::max(room, 0)));
}
