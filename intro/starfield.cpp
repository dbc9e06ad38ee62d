// The starfield: 1024 stars on planes flying from depth 127 to depth 2,
// projected around a centre that swings with the wave tables.
#include <array>
#include <cstddef>

#include "intro/intro.h"

namespace intro {

Star stars[star_count];

namespace {

// reciprocal[z] = floor(2^32 / z) + 1 = (2^32 + e) / z with 0 < e <= z, so
// n * reciprocal[z] / 2^32 = n / z + n * e / (z * 2^32). For |n| < 2^25 the
// added part is below 1 / z in size (2^25 * 127 < 2^32) and zero only for
// n = 0: shifting right by 32 (rounding down) gives n / z truncated for
// n >= 0 and one less than that for n < 0, which adding the sign bit mends.
// Star coordinates lie within +-20000.
constexpr std::array<uint32_t, 128> reciprocal = [] {
  std::array<uint32_t, 128> table{};  // depths 0 and 1 are never divided by
  for (uint64_t z = 2; z < 128; ++z) table[z] = static_cast<uint32_t>((uint64_t{1} << 32) / z + 1);
  return table;
}();

inline int32_t divide(int32_t n, int64_t reciprocal_of_divisor) {
  return static_cast<int32_t>((n * reciprocal_of_divisor) >> 32) + static_cast<int32_t>(static_cast<uint32_t>(n) >> 31);
}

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
  for (Star& star : stars) {
    const int32_t z = star.z < 2 ? 127 : star.z;
    const int64_t r = reciprocal[static_cast<std::size_t>(z)];
    const int32_t sx = divide(star.x, r) + cx;
    const int32_t sy = divide(star.y, r) + cy;
    star.z = z - 1;
    // 1 <= sx <= 639 and 52 <= sy <= 428, each as one unsigned comparison.
    if (static_cast<uint32_t>(sx - 1) <= 638u && static_cast<uint32_t>(sy - 52) <= 376u) {
      frame[sy * frame_width + sx] = static_cast<uint32_t>(256 - 2 * z) * 0x010101u;  // grey b = 256 - 2z
    }
  }
}

}  // namespace intro
