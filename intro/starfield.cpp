// The starfield: 1024 stars on planes flying from depth 127 to depth 2,
// projected around a centre that swings with the wave tables.
#include <array>

#include "intro/intro.h"

Star stars[star_count];

namespace {

// divisor_reciprocal[z] = ceil(2^32 / z): for 0 <= n < 2^25 and 2 <= z <= 127,
// (n * divisor_reciprocal[z]) >> 32 is exactly n / z, since the rounding error
// n * (z * ceil(2^32 / z) - 2^32) stays below 2^25 * 2^7 = 2^32.
constexpr std::array<uint64_t, 128> divisor_reciprocal = [] {
  std::array<uint64_t, 128> table{};
  for (uint64_t z = 1; z < 128; ++z) table[z] = ((uint64_t{1} << 32) + z - 1) / z;
  return table;
}();

// n / z truncated toward zero, for |n| <= 20000 (every star's x and y).
inline int32_t divide(int32_t n, uint64_t reciprocal) {
  const int32_t sign = n >> 31;  // 0 or -1
  const uint64_t magnitude = static_cast<uint32_t>((n ^ sign) - sign);
  const int32_t quotient = static_cast<int32_t>((magnitude * reciprocal) >> 32);
  return (quotient ^ sign) - sign;
}

constexpr uint32_t off_screen = 0;  // Frame pixel 0 (column 0) never receives a star

// This frame's target pixel and grey of every star, worked out in one pass
// that the compiler can run several stars wide; the writes follow in array
// order so that a later star still wins where two meet.
uint32_t star_pixel[star_count];
uint32_t star_grey[star_count];

}  // namespace

void intro_setup_stars() {
  for (Star& star : stars) {
    star.x = 20000 - static_cast<int32_t>(intro_random(40000));  // -19999 .. 20000
    star.y = 20000 - static_cast<int32_t>(intro_random(40000));
    star.z = static_cast<int32_t>(intro_random(126)) + 1;  // 1 .. 126
  }
}

void intro_draw_stars(int32_t w) {
  const int32_t cx = fast_wave[w] + 80;       // 220 .. 420
  const int32_t cy = slow_wave[w] / 2 + 250;  // 45 .. 365, truncated toward zero
  for (int32_t i = 0; i < star_count; ++i) {
    Star& star = stars[i];
    const int32_t z = star.z < 2 ? 127 : star.z;
    const uint64_t reciprocal = divisor_reciprocal[static_cast<uint32_t>(z)];
    const int32_t sx = divide(star.x, reciprocal) + cx;
    const int32_t sy = divide(star.y, reciprocal) + cy;
    star.z = z - 1;
    const bool seen = sx >= 1 && sx <= 639 && sy >= 52 && sy <= 428;
    star_pixel[i] = seen ? static_cast<uint32_t>(sy * frame_width + sx) : off_screen;
    star_grey[i] = static_cast<uint32_t>(256 - 2 * z) * 0x010101u;  // b = 256 - 2z in red, green and blue
  }
  for (int32_t i = 0; i < star_count; ++i) {
    if (star_pixel[i] != off_screen) frame[star_pixel[i]] = star_grey[i];
  }
}
