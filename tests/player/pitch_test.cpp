// The pitch model's periods, frequencies and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/channel.h"
#include "tests/support/program_song.h"

using namespace player;

namespace {

Sample with_finetune(int8_t finetune) {
  Sample s{};
  s.finetune = finetune;
  return s;
}

TEST(Pitch, NotePeriods) {
  struct Case {
    bool linear;
    int32_t note;
    int8_t finetune;
    int32_t period;
  };
  const Case cases[] = {
      {true, 48, 0, 4608},          {true, 36, 0, 5376},       {true, 60, 0, 3840},
      {true, 10, -3, 7680 - 640 + 1},  // -3 / 2 rounds toward zero
      {true, 10, 127, 7680 - 640 - 63},
      {false, 48, 0, 1712},         {false, 0, 0, 27392},      {false, 60, 0, 856},
      {false, 48, 64, 1664},        // 1712 + floor(64 x (1616 - 1712) / 128)
      {false, 48, -128, 1814},      // P(47) = 13.375 x 2^(85/12) = 1813.8
      {false, 48, 1, 1712 - 1},     // floor of -0.75
  };
  for (const Case& c : cases) {
    Sample s = with_finetune(c.finetune);
    int32_t period = c.linear ? linear_period(c.note, &s) : amiga_period(c.note, &s);
    EXPECT_EQ(period, c.period) << (c.linear ? "linear " : "amiga ") << c.note << " " << int{c.finetune};
  }
}

TEST(Pitch, FrequencyAndStep) {
  struct Case {
    uint16_t flags;
    int32_t period, offset;
    uint32_t frequency, step_integer, step_fraction;
  };
  const Case cases[] = {
      {1, 4608, 0, 8363, 0, 814485521},
      {1, 5376, 0, 4182, 0, 407291456},   // 4181.5002 rounded
      {1, 3840, 0, 16726, 0, 1628971042},
      {1, 4608, 768, 16726, 0, 1628971042},  // in linear mode a positive offset raises the pitch
      {1, 4608 - 768 * 3, 0, 66904, 1, 2220916875u},
      {0, 1712, 0, 8362, 0, 814388129},   // 14317056 / 1712 toward zero
      {0, 1712, 1712, 4181, 0, 407194064},  // in Amiga mode it lowers the pitch
      {0, 300000, 0, 100, 0, 9739154},    // 47 Hz raised to 100
      {0, -5, 0, 100, 0, 9739154},        // negative periods too
      {1, 20000, 0, 100, 0, 9739154},
      {1, -100000000, 0, 2147483647, 48695, 3325629212u},  // capped: no overflow
  };
  for (const Case& c : cases) {
    module.flags = c.flags;
    EXPECT_EQ(pitch_frequency(program_song, c.period, c.offset), c.frequency) << c.period << " " << c.offset;
    Voice v{};
    pitch_update_step(program_song, &v, c.period, c.offset);
    EXPECT_EQ(v.step_integer, c.step_integer) << c.period;
    EXPECT_EQ(v.step_fraction, c.step_fraction) << c.period;
  }
}

TEST(Pitch, ZeroPeriodSumKeepsTheStep) {
  for (uint16_t flags : {0, 1}) {
    module.flags = flags;
    Voice v{};
    v.step_integer = 3;
    v.step_fraction = 77;
    pitch_update_step(program_song, &v, 500, -500);
    EXPECT_EQ(v.step_integer, 3u);
    EXPECT_EQ(v.step_fraction, 77u);
  }
}

// Linear frequencies are kept once worked out: every period from far below
// to far above the songs' range, asked for twice in opposite orders (the
// second time from what the first kept), gives what 2^x gives.
TEST(Pitch, LinearFrequenciesKeptMatchTheirPower) {
  module.flags = 1;
  auto direct = [](int32_t period) {
    double f = std::nearbyint(pitch_power(static_cast<double>(4608 - period) * (1.0f / 768.0f)) * 625.27105712890625);
    return f < 100 ? 100u : f > 2147483647.0 ? 2147483647u : static_cast<uint32_t>(f);
  };
  constexpr int32_t low = -20000, high = 20000;
  for (int32_t period = low; period <= high; ++period) {
    if (period == 0) continue;
    ASSERT_EQ(pitch_frequency(program_song, period, 0), direct(period)) << period;
  }
  for (int32_t period = high; period >= low; --period) {
    if (period == 0) continue;
    ASSERT_EQ(pitch_frequency(program_song, period, 0), direct(period)) << period;
    ASSERT_EQ(pitch_frequency(program_song, period - 7, 7), direct(period - 14)) << period;  // the offset counts against the period
  }
}

TEST(Pitch, PowerUsesItsScale) {
  EXPECT_DOUBLE_EQ(pitch_power(0.0), 13.375);
  EXPECT_DOUBLE_EQ(pitch_power(3.0), 107.0);
}

}  // namespace
