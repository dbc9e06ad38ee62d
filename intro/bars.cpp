// The two colour bars on rows 50 and 430, running through colour_cycle in
// opposite directions.
#include <algorithm>

#include "intro/intro.h"

namespace intro {

int32_t bar_phase_top = 0;
int32_t bar_phase_bottom = colour_cycle_length;

namespace {

// Row `row` becomes colour_cycle[(phase + x) mod 768] for x = 0 .. 639: the
// table from entry phase mod 768 to its end, then again from its start.
void draw_bar(int32_t row, int32_t phase) {
  uint32_t* out = frame + row * frame_width;
  const int32_t start = phase % colour_cycle_length;  // 768 selects the colours of 0
  const int32_t first = std::min(frame_width, colour_cycle_length - start);
  std::copy_n(colour_cycle + start, first, out);
  std::copy_n(colour_cycle, frame_width - first, out + first);
}

}  // namespace

void intro_draw_bars() {
  draw_bar(50, bar_phase_top);
  draw_bar(430, bar_phase_bottom);
}

void intro_advance_bars() {
  bar_phase_top += 6;  // colours move left 6 pixels per frame
  if (bar_phase_top > colour_cycle_length) bar_phase_top = 0;
  bar_phase_bottom -= 6;  // colours move right 6 pixels per frame
  if (bar_phase_bottom < 0) bar_phase_bottom = colour_cycle_length;
}

}  // namespace intro
