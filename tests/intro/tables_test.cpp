// The intro's shared tables: wave values where truncation decides, the random
// generator's step and bounds, the colour cycle's loop, and pixel fetching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "intro/intro.h"

using namespace intro;

namespace {

// Checks tables and helpers shared through globals, against fixed values and then over whole
// ranges. The wave tests must call intro_fill_wave_tables before they read, while the colour cycle
// is read without a fill call. The generator keeps its state in random_seed, which the tests set
// before drawing, so a draw can be repeated exactly.
struct WaveRow {
  const int32_t* table;
  const char* name;
  int32_t index;
  int32_t value;
};

// Slow row 360 holds -89 where row 0 holds -90: a value slightly above -90 is cut toward zero.
// Fast row 30 is likewise 289, not the rounded 290.
TEST(WaveTables, TellingRowsWhereTheLowPiAndTruncationDecide) {
  intro_fill_wave_tables();
  const WaveRow rows[] = {
      {fast_wave, "fast", 0, 240},    {fast_wave, "fast", 30, 289},  {fast_wave, "fast", 90, 340},
      {fast_wave, "fast", 270, 140},  {fast_wave, "fast", 360, 239}, {slow_wave, "slow", 0, -90},
      {slow_wave, "slow", 60, 69},    {slow_wave, "slow", 180, 230}, {slow_wave, "slow", 360, -89},
      {slow_wave, "slow", 540, -410},
  };
  for (const WaveRow& row : rows) {
    EXPECT_EQ(row.table[row.index], row.value) << row.name << "_wave[" << row.index << "]";
  }
  for (int32_t i = 0; i < wave_length; ++i) {
    EXPECT_TRUE(fast_wave[i] >= 140 && fast_wave[i] <= 340) << i;
    EXPECT_TRUE(slow_wave[i] >= -410 && slow_wave[i] <= 230) << i;
  }
}

struct RandomStep {
  uint32_t seed;
  uint32_t n;
  uint32_t next_seed;
  uint32_t result;
};

TEST(IntroRandom, StepsTheSeedThenTakesTheUpperHalfOfTheProduct) {
  // Seed 1 steps to 134775814; times 126 that is 16981752564, whose part above 32 bits is 3. The
  // multiplication therefore needs 64 bits.
  const RandomStep steps[] = {
      {0, 126, 1, 0},
      {1, 126, 134775814, 3},
      {0xFFFFFFFF, 126, 4160191484, 122},  // the step wraps modulo 2^32
      {0xFFFFFFFF, 40000, 4160191484, 38744},
      {12345, 40000, 1655067934, 15414},
      {0x80000000, 1, 2147483649, 0},
  };
  for (const RandomStep& step : steps) {
    random_seed = step.seed;
    EXPECT_EQ(intro_random(step.n), step.result) << step.seed << " n " << step.n;
    EXPECT_EQ(random_seed, step.next_seed) << step.seed;
  }
}

TEST(IntroRandom, StaysBelowItsBoundAndReachesTheTop) {
  for (const uint32_t n : {126u, 40000u}) {
    random_seed = 0xFFFFFFF0u;  // the largest seeds give the largest results
    // Starting at n, above every valid result, lets the first draw replace it.
    uint32_t low = n;
    uint32_t high = 0;
    for (int32_t i = 0; i < 200000; ++i) {
      const uint32_t value = intro_random(n);
      low = std::min(low, value);
      high = std::max(high, value);
    }
    EXPECT_EQ(low, 0u) << n;
    EXPECT_EQ(high, n - 1) << n;
  }
}

struct CycleEntry {
  int32_t index;
  uint32_t red, green, blue;
};

TEST(ColourCycle, SegmentEndsAndASmoothClosedLoop) {
  const CycleEntry entries[] = {
      {0, 0, 1, 128},   {127, 0, 128, 128}, {128, 0, 128, 127}, {255, 0, 128, 0},
      {256, 1, 128, 0}, {383, 128, 128, 0}, {384, 128, 127, 0}, {511, 128, 0, 0},
      {512, 128, 0, 1}, {639, 128, 0, 128}, {640, 127, 0, 128}, {767, 0, 0, 128},
  };
  for (const CycleEntry& entry : entries) {
    EXPECT_EQ(colour_cycle[entry.index], entry.red << 16 | entry.green << 8 | entry.blue)
        << entry.index;
  }
  // Every step, 767 to 0 included, moves one channel by one.
  for (int32_t i = 0; i < colour_cycle_length; ++i) {
    const uint32_t a = colour_cycle[i];
    // The modulo pairs the last entry with entry 0, so a jump where the cycle restarts also fails.
    const uint32_t b = colour_cycle[(i + 1) % colour_cycle_length];
    int32_t change = 0;
    for (const int32_t shift : {16, 8, 0}) {
      // Signed channels let a falling step give -1, as in 127 - 128; unsigned subtraction would
      // wrap.
      const int32_t ca = static_cast<int32_t>(a >> shift & 0xFF);
      const int32_t cb = static_cast<int32_t>(b >> shift & 0xFF);
      EXPECT_LE(ca, 128) << i;
      change += std::abs(ca - cb);
    }
    EXPECT_EQ(change, 1) << i;
    EXPECT_EQ(a >> 24, 0u) << i;
  }
}

TEST(IntroFetchPixel, PixelXYIsNumberYTimesWidthPlusX) {
  // Width 3 puts pixel (2, 1) at 1 * 3 + 2 = 5, the one nonzero element.
  uint32_t pixels[3 * 2] = {0, 0, 0, 0, 0, 0x00123456};
  const Picture picture = {3, 2, pixels};
  const Rgb pixel = intro_fetch_pixel(picture, 2, 1);
  EXPECT_EQ(pixel.red, 0x12);
  EXPECT_EQ(pixel.green, 0x34);
  EXPECT_EQ(pixel.blue, 0x56);
  EXPECT_EQ(intro_fetch_pixel(picture, 0, 1).red, 0);
}

}  // namespace
