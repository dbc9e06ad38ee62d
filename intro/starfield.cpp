// The starfield: 1024 stars on planes flying from depth 127 to depth 2,
// projected around a centre that swings with the wave tables.
#include "intro/intro.h"

Star stars[star_count];

void intro_setup_stars() {
  for (Star& star : stars) {
    star.x = 20000 - static_cast<int32_t>(intro_random(40000));  // -19999 .. 20000
    star.y = 20000 - static_cast<int32_t>(intro_random(40000));
    star.z = static_cast<int32_t>(intro_random(126)) + 1;  // 1 .. 126
  }
}

void intro_draw_stars(int32_t w) {
  const int32_t cx = fast_wave[w] + 80;      // 220 .. 420
  const int32_t cy = slow_wave[w] / 2 + 250;  // 45 .. 365, truncated toward zero
  for (Star& star : stars) {
    if (star.z < 2) star.z = 127;
    const int32_t sx = star.x / star.z + cx;
    const int32_t sy = star.y / star.z + cy;
    const uint32_t b = static_cast<uint32_t>(256 - 2 * star.z);  // 252 at depth 2, 2 at 127
    --star.z;
    if (sx >= 1 && sx <= 639 && sy >= 52 && sy <= 428) {
      frame[sy * frame_width + sx] = b * 0x010101u;  // grey: b in red, green and blue
    }
  }
}
