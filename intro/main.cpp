// The intro's start-up order, frame loop and shutdown.
#include <algorithm>

#include "display/display.h"
#include "intro/intro.h"
#include "platform/win32.h"
#include "player/player.h"

namespace intro {

void intro_draw_frame() {
  intro_draw_bars();
  // Rows 51 to 428, between the bars: the band the stars, logo and text fly in.
  std::fill(frame + 51 * frame_width, frame + 429 * frame_width, 0u);
  intro_draw_stars(wave_index);
  wave_index = wave_index + 1 == wave_length ? 0 : wave_index + 1;
  intro_draw_caption();
  intro_draw_logo(wave_index);
  intro_draw_scroller(wave_index);
  intro_advance_scroll();
  intro_advance_bars();
}

int32_t intro_main() {
  random_seed = GetTickCount();
  intro_setup_stars();
  intro_fill_wave_tables();
  display_configure(0, "", 0, 1);  // no question, full screen (borderless counts only in a window)
  display_allow_quit(1);           // the window's Escape and close end the program too
  if (display_open("QUINTAVELL", frame_width, frame_height) == 0) return -1;
  intro_read_pictures();
  // The music starts here, after the pictures and before the first frame.
  player_play(MAKEINTRESOURCEA(104), reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)), 0);

  // Escape down now, or pressed since the last poll, leaves the loop.
  while (GetAsyncKeyState(VK_ESCAPE) == 0) {
    intro_draw_frame();
    display_update(frame);  // a frame the display cannot show is simply lost
    Sleep(10);
  }
  // The music stops here, before the process ends.
  player_play(nullptr, 0, 0);
  ExitProcess(0);
}

}  // namespace intro
