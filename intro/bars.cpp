// The two colour bars on rows 50 and 430, running through colour_cycle in
// opposite directions.
#include "intro/intro.h"

int32_t bar_phase_top = 0;
int32_t bar_phase_bottom = colour_cycle_length;

void intro_draw_bars() {
  uint32_t* top = frame + 50 * frame_width;
  uint32_t* bottom = frame + 430 * frame_width;
  for (int32_t x = 0; x < frame_width; ++x) {
    top[x] = colour_cycle[(bar_phase_top + x) % colour_cycle_length];
    bottom[x] = colour_cycle[(bar_phase_bottom + x) % colour_cycle_length];
  }
}

void intro_advance_bars() {
  bar_phase_top += 6;  // colours move left 6 pixels per frame
  if (bar_phase_top > colour_cycle_length) bar_phase_top = 0;
  bar_phase_bottom -= 6;  // colours move right 6 pixels per frame
  if (bar_phase_bottom < 0) bar_phase_bottom = colour_cycle_length;
}
