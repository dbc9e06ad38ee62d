// The Frame and the tables the effects share: the random generator, the two
// wave tables and their index, the colour cycle; and reading a Picture's pixel.
#include <cmath>

#include "intro/intro.h"

namespace intro {

uint32_t frame[frame_width * frame_height];

uint32_t random_seed;
int32_t fast_wave[wave_length];
int32_t slow_wave[wave_length];
int32_t wave_index = 0;

namespace {

// How one channel runs over the 128 steps k of a colour-cycle segment.
enum class Ramp { zero, half, up, down };

constexpr int32_t segment_steps = 128;  // entries per colour-cycle segment

// Red, green and blue of each of the six segments: a closed loop of hues at half intensity.
constexpr Ramp segment_ramps[6][3] = {
    {Ramp::zero, Ramp::up, Ramp::half},  // 0: green rises under full blue
    {Ramp::zero, Ramp::half, Ramp::down},
    {Ramp::up, Ramp::half, Ramp::zero},
    {Ramp::half, Ramp::down, Ramp::zero},
    {Ramp::half, Ramp::zero, Ramp::up},
    {Ramp::down, Ramp::zero, Ramp::half},  // 5: red falls back to blue alone
};

constexpr uint32_t ramp_value(Ramp ramp, int32_t k) {
  switch (ramp) {
    case Ramp::zero: return 0;
    case Ramp::half: return 128;
    case Ramp::up: return static_cast<uint32_t>(k + 1);      // 1 .. 128
    case Ramp::down: return static_cast<uint32_t>(127 - k);  // 127 .. 0
  }
  return 0;
}

constexpr uint32_t colour_cycle_entry(int32_t i) {
  const Ramp* ramps = segment_ramps[i / segment_steps];
  const int32_t k = i % segment_steps;
  // 0x00RRGGBB: red in bits 16-23, green in 8-15, blue in 0-7.
  return ramp_value(ramps[0], k) << 16 | ramp_value(ramps[1], k) << 8 | ramp_value(ramps[2], k);
}

}  // namespace

// Filled by the rule above before the program starts: the loop is smaller in
// the program than the 3 KB table it makes.
uint32_t colour_cycle[colour_cycle_length];

namespace {
struct ColourCycleFill {
  ColourCycleFill() {
    for (int32_t i = 0; i < colour_cycle_length; ++i) colour_cycle[i] = colour_cycle_entry(i);
  }
} colour_cycle_fill;
}  // namespace

uint32_t intro_random(uint32_t n) {
  random_seed = random_seed * 134775813u + 1u;  // the state steps modulo 2^32
  // The upper half of seed x n: always below n.
  return static_cast<uint32_t>((static_cast<uint64_t>(random_seed) * n) >> 32);
}

void intro_fill_wave_tables() {
  // This value of pi and no more precise one: some whole results land just
  // below or above and truncation decides (fast_wave[30] is 289).
  constexpr double pi = 3.14159265358;
  for (int32_t i = 0; i < wave_length; ++i) {
    const double t = i * pi;
    slow_wave[i] = static_cast<int32_t>(320 * std::sin(t / 360) - 90);  // one period of i/2 degrees
    fast_wave[i] = static_cast<int32_t>(100 * std::sin(t / 180) + 240);  // two periods of i degrees
  }
}

Rgb intro_fetch_pixel(const Picture& picture, int32_t x, int32_t y) {
  const uint32_t pixel = picture.pixels[y * picture.width + x];
  // Red is bits 16-23, green 8-15, blue 0-7.
  return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
          static_cast<uint8_t>(pixel)};
}

}  // namespace intro
