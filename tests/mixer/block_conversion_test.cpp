// The mixed sums as output at full volume: values that no song gives
// (infinities, NaNs, sums beyond 32 bits) still come out limited and
// clipped, in every position of the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "player/mixer.h"
#include "player/output.h"

namespace {

TEST(BlockConversion, ExtremeSumsAreLimitedThenRoundedAndClipped) {
  struct Case {
    float accumulated;
    int16_t expected;
  };
  constexpr float infinity = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {infinity, 32767},   {-infinity, -32768}, {nan, 32767},      {-nan, -32768}, {3e9f, 32767},
      {-3e9f, -32768},     {32767.5f, 32767},   {-32768.5f, -32768}, {-32767.5f, -32768}, {2.5f, 2},
      {-0.0f, 0},          {1e-40f, 0},         {-1.5f, -2},
  };
  output_divisor.store(16);
  for (const Case& c : cases) {
    std::fill(accumulation, accumulation + output_block_frames, MixFrame{c.accumulated, 7.0f});
    output_convert_block(2);
    const int16_t* block = output_buffer + 2 * output_block_values;
    for (int i = 0; i < output_block_values; i += 2) {
      ASSERT_EQ(block[i], c.expected) << c.accumulated << " at " << i;
      ASSERT_EQ(block[i + 1], 7) << c.accumulated << " at " << i + 1;
    }
    EXPECT_EQ(block_status[2].level.load(), static_cast<uint32_t>(std::abs(c.expected)) << 16 | 7u) << c.accumulated;
  }
  output_divisor.store(0);
}

}  // namespace
