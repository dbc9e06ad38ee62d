// The status line: each field formatted at a width that stays the same for
// the whole song, then as many as fit, by importance.
#include "player/cli/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int meter_most = 16;         // characters of each level bar at most
constexpr int meter_least = 4;         // below that the meter is left out
constexpr double meter_range_db = 48;  // a bar spans 48 dB below full scale
constexpr double full_scale = 32768;   // the largest mean absolute value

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

struct Field {
  int importance;  // 0 the most important
  std::string text;
};

}  // namespace

std::string status_time(uint32_t ms, bool tenths) {
  return tenths ? format("%u:%02u.%u", ms / 60000, ms / 1000 % 60, ms / 100 % 10)
                : format("%u:%02u", ms / 60000, ms / 1000 % 60);
}

std::string status_line(const StatusFields& f, int width) {
  const int room = width - 1;
  // In the order they are shown; importance 0 stays longest.
  std::vector<Field> fields;
  if (f.files > 1) fields.push_back({5, format("[%u/%u]", f.file, f.files)});
  fields.push_back({3, f.title.substr(0, 20)});
  const std::string length = f.length_ms != 0 ? status_time(f.length_ms, false) : std::string("-:--");
  fields.push_back({0, status_time(f.time_ms, true) + "/" + length});
  fields.push_back({2, format("ord %0*u/%u pat %0*u row %0*u", digits(f.orders - 1), f.order, f.orders,
                              digits(f.patterns - 1), f.pattern, digits(f.rows - 1), f.row)});
  fields.push_back({4, format("%2u/%3ubpm", f.speed, f.bpm)});
  const size_t meter_at = fields.size();
  fields.push_back({6, ""});
  std::string state;
  if (f.paused) state = "paused";
  if (f.volume < 64) state += (state.empty() ? "" : " ") + format("vol %u", f.volume);
  if (!state.empty()) fields.push_back({1, state});

  // Taken by importance while they fit, one space between two; the meter,
  // the least important, takes what room is left, up to its widest.
  std::vector<bool> shown(fields.size(), false);
  int used = -1;  // no space before the first
  for (int importance = 0; importance <= 6; ++importance) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].importance != importance || i == meter_at) continue;
      const int need = static_cast<int>(fields[i].text.size()) + 1;
      if (!fields[i].text.empty() && used + need <= room) {
        shown[i] = true;
        used += need;
      }
    }
    if (importance == fields[meter_at].importance) {
      // "L" bar " R" bar, and the space before it: 4 + 2 bars.
      const int bar_width = std::min(meter_most, (room - used - 4) / 2);
      if (bar_width >= meter_least) {
        fields[meter_at].text = "L" + bar(f.level >> 16, bar_width) + " R" + bar(f.level & 0xFFFF, bar_width);
        shown[meter_at] = true;
        used += static_cast<int>(fields[meter_at].text.size()) + 1;
      }
    }
  }
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!shown[i]) continue;
    if (!line.empty()) line += ' ';
    line += fields[i].text;
  }
  return line.substr(0, static_cast<size_t>(std::max(room, 0)));
}
