// The caption in the bottom-right corner and the swinging logo.
#include "intro/intro.h"

void intro_draw_caption() {
  for (int32_t r = 0; r < 12; ++r) {
    for (int32_t j = 0; j < 82; ++j) {
      const Rgb p = intro_fetch_pixel(caption_picture, j, r);
      frame[(468 + r) * frame_width + 558 + j] = p.red * 65536u + p.green * 256u + p.blue;
    }
  }
}

void intro_draw_logo(int32_t w) {
  const int32_t lx = 100 - slow_wave[w];  // -130 .. 510
  const int32_t ly = fast_wave[w] - 48;   // 92 .. 292
  for (int32_t j = 0; j < 252; ++j) {
    const int32_t x = lx + j;
    if (x <= 0 || x >= frame_width) continue;
    for (int32_t r = 0; r < 48; ++r) {
      const Rgb p = intro_fetch_pixel(logo_picture, j, r);
      if (p.green == 255) continue;  // the transparent key
      frame[(ly + r) * frame_width + x] = p.red * 65536u + p.green * 256u + p.blue;
    }
  }
}
