// The block renderer: conversion of the accumulated sums (extreme ones that
// no song gives too) in every form, levels, song time and tick boundaries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "player/block_conversion.h"
#include "player/mixer.h"
#include "player/sequencer.h"
#include "tests/support/program_song.h"
#include "tests/player/sound_fixture.h"
#include "tests/support/alloc_counter.h"

using namespace player;

namespace {

using OutputTest = SoundTest;

// One row of the table: the sum goes into the left side and its negation into the right, so each
// row exercises both signs. The expected value is the left one.
struct ConversionCase {
  int32_t divisor;
  float accumulated;
  int16_t expected;
};

// Nearest with ties to even, clipping before the divisor, truncation toward zero.
const ConversionCase conversion_cases[] = {
    {16, 1000.4f, 1000},   {16, 1000.5f, 1000},    {16, 1001.5f, 1002},    {16, -1000.5f, -1000},
    {16, 40000.0f, 32767}, {16, -40000.0f, -32768}, {32, 1000.0f, 500},    {32, -1001.0f, -500},
    {79, 40000.0f, 6636},  {2147483600, 32767.0f, 0}, {2147483600, -40000.0f, 0},
};

// Order matters in these results: 40000 with divisor 79 is clipped to 32767 first, then 32767 x 16
// / 79 = 6636.3 is cut to 6636. Dividing before clipping would give 8101. A divisor of 16 cancels
// the factor 16 and leaves the clipped value as it is.
TEST_F(OutputTest, ConvertsEachSumByRoundingClippingAndTheDivisor) {
  for (const ConversionCase& c : conversion_cases) {
    output_divisor.store(c.divisor);
    std::fill(accumulation, accumulation + output_block_frames, MixFrame{c.accumulated, -c.accumulated});
    output_convert_block(3);
    // The argument of the conversion picks the place in the buffer, so block 3 starts three blocks
    // of values in; left and right values alternate from there.
    const int16_t* block = output_buffer + 3 * output_block_values;
    EXPECT_EQ(block[0], c.expected) << c.accumulated << " / " << c.divisor;
    EXPECT_EQ(block[output_block_values - 2], c.expected) << "last left value";
    // The right value is worked out anew rather than taken as -expected, because the 16-bit range
    // is lopsided: 40000 clips to 32767 but -40000 to -32768. The product stays within 524,288, so
    // it can't overflow an int32_t.
    int32_t mirrored = std::clamp<int32_t>(std::lrintf(-c.accumulated), -32768, 32767) * 16 / c.divisor;
    EXPECT_EQ(block[output_block_values - 1], mirrored) << "right value of " << -c.accumulated;
  }
}

// The level packs both means into one word, left in the upper 16 bits and right in the lower. A
// mean can reach 32768, the absolute value of -32768, which needs an unsigned 16-bit half.
TEST_F(OutputTest, LevelIsTheMeanAbsoluteValueOfEachSide) {
  struct LevelCase {
    float left, right;
    uint32_t level;
  } cases[] = {{-32768.0f, -32768.0f, 32768u << 16 | 32768u},
               {1000.0f, -500.0f, 1000u << 16 | 500u},
               {0.0f, 0.0f, 0}};
  for (const LevelCase& c : cases) {
    std::fill(accumulation, accumulation + output_block_frames, MixFrame{c.left, c.right});
    output_convert_block(5);
    EXPECT_EQ(block_status[5].level.load(), c.level) << c.left << ", " << c.right;
  }
  // Half the frames at 3 and half at 0 average to 1 (1.5 truncated).
  std::fill(accumulation, accumulation + output_block_frames, MixFrame{3.0f, 3.0f});
  // Only the first half is overwritten, so the block's mean depends on all its frames and not on a
  // single one.
  std::fill(accumulation, accumulation + output_block_frames / 2, MixFrame{0.0f, 0.0f});
  output_convert_block(5);
  EXPECT_EQ(block_status[5].level.load(), 1u << 16 | 1u);
}

// Loads a module for the renderer, without device or thread.
void load_module(const std::vector<uint8_t>& bytes) {
  // The source is selected with its size before the player prepares the module from it. The
  // function returns void because ASSERT_NE needs that; a failure leaves this helper only, not the
  // test that called it.
  input_source_select(test_reader, memory_mode, bytes.size());
  ASSERT_NE(player_prepare(test_reader, bytes.data()), 0);
}

TEST_F(OutputTest, SongTimeComesFromAllFramesRenderedSoFar) {
  std::vector<uint8_t> bytes = tone_module();
  load_module(bytes);
  output_render_block();
  EXPECT_EQ(block_status[0].end_ms.load(), 23u);  // 1024 frames: 23.2 ms
  output_render_block();
  EXPECT_EQ(block_status[1].end_ms.load(), 46u);  // 2048 frames: 46.4 ms, no remainder lost per stretch
  // Adding a truncated 23 ms for each block would end at 23,000 ms after 1000 blocks, so this long
  // run exposes any rounding that builds up.
  for (int b = 2; b < 1000; ++b) output_render_block();
  EXPECT_EQ(module.elapsed_ms, 23219u);  // 1,024,000 frames x 20 / 882
  // Status slots are reused every 16 blocks; the last block, number 999, lands in slot 7.
  EXPECT_EQ(block_status[999 % 16].end_ms.load(), 23219u);
}

// Held outside the test because the hook is a lambda without captures and can reach only such a
// variable.
std::vector<uint64_t> tick_frames;
void record_tick(uint64_t frames_before, int32_t) { tick_frames.push_back(frames_before); }

TEST_F(OutputTest, TicksStartOnExactFramesWhateverTheBlocks) {
  for (uint16_t bpm : {125, 32, 255}) {
    std::vector<uint8_t> bytes = tone_module("tone", bpm);
    // Ends the module of the previous tempo before the next one is loaded.
    player_stop();
    load_module(bytes);
    tick_frames.clear();
    program_song.tick_hook = [](void*, const Song&, uint64_t frames, int32_t tick) { record_tick(frames, tick); };
    for (int b = 0; b < 8; ++b) output_render_block();
    // The hook is removed before the assertion below, which may leave the test early, so that
    // later tests don't go on recording.
    program_song.tick_hook = nullptr;
    // This is 44100 x 2.5 / BPM in whole frames; the fraction is dropped for each tick, as in
    // 3445.3 at BPM 32.
    const uint64_t tick_length = 110250 / bpm;  // 882, 3445, 432 frames
    // Rounded up, since a tick starts at frame 0: at BPM 125, 8192 frames hold the starts 0 to
    // 7938, which makes 10.
    ASSERT_EQ(tick_frames.size(), (8 * 1024 + tick_length - 1) / tick_length) << "BPM " << bpm;
    for (size_t i = 0; i < tick_frames.size(); ++i) EXPECT_EQ(tick_frames[i], i * tick_length) << "BPM " << bpm;
  }
}

// Volume 0 doesn't stop the renderer. Its divisor exceeds the largest clipped value times 16, so
// every quotient truncates to 0, and the levels must be 0 as well.
TEST_F(OutputTest, SilentDivisorZeroesEverySampleWhileTimeGoesOn) {
  std::vector<uint8_t> bytes = tone_module();
  load_module(bytes);
  player_set_volume(0);
  for (int b = 0; b < 16; ++b) output_render_block();
  EXPECT_TRUE(std::all_of(output_buffer, output_buffer + 16 * output_block_values, [](int16_t v) { return v == 0; }));
  for (int b = 0; b < 16; ++b) EXPECT_EQ(block_status[b].level.load(), 0u);
  EXPECT_EQ(block_status[15].end_ms.load(), 371u);  // 16,384 frames
}

// The rows from 1 to 64 fit 80 - volume, while 0 has a huge divisor of its own instead of 80.
// Volumes above 64 count as 64, including the largest unsigned one, which must not be taken for
// -1.
TEST_F(OutputTest, VolumeSetsTheDivisor) {
  struct VolumeCase {
    uint32_t volume;
    int32_t divisor;
  } cases[] = {{64, 16}, {48, 32}, {1, 79}, {0, 2147483600}, {200, 16}, {0xFFFFFFFFu, 16}};
  for (const VolumeCase& c : cases) {
    player_set_volume(c.volume);
    EXPECT_EQ(output_divisor.load(), c.divisor) << c.volume;
  }
}

TEST_F(OutputTest, RenderingAllocatesNothing) {
  std::vector<uint8_t> bytes = tone_module();
  load_module(bytes);
  // Read after loading, so that only allocations made while rendering count.
  uint64_t before = alloc_counter_count();
  for (int b = 0; b < 64; ++b) output_render_block();
  EXPECT_EQ(alloc_counter_count(), before);
}

// Not-a-number follows its sign bit to one end of the range. 32767.5 would round to 32768 and is
// held at 32767, while -32767.5 rounds to the even -32768.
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
  for (const BlockConversion* form : block_conversions()) {
    block_conversion_use(form);
    for (const Case& c : cases) {
      // The right side stays at a harmless 7, which shows whether an extreme left sum disturbs its
      // neighbour.
      std::fill(accumulation, accumulation + output_block_frames, MixFrame{c.accumulated, 7.0f});
      output_convert_block(2);
      const int16_t* block = output_buffer + 2 * output_block_values;
      for (int i = 0; i < output_block_values; i += 2) {
        ASSERT_EQ(block[i], c.expected) << form->name << ": " << c.accumulated << " at " << i;
        ASSERT_EQ(block[i + 1], 7) << form->name << ": " << c.accumulated << " at " << i + 1;
      }
      // All frames are equal, so the mean is the value itself. The cast comes before the shift
      // because 32768 << 16 doesn't fit a signed int.
      EXPECT_EQ(block_status[2].level.load(), static_cast<uint32_t>(std::abs(c.expected)) << 16 | 7u)
          << form->name << ": " << c.accumulated;
    }
  }
  block_conversion_use(block_conversions().back());
  output_divisor.store(0);
}

// Sums of every size, clipped ones among them, each at a different place:
// every form of the conversion gives the portable one's values and level.
TEST(BlockConversion, EveryFormGivesThePortableValuesAndLevel) {
  // A fixed seed repeats the same sums on every run, so a failure can be reproduced.
  std::mt19937 random(15);
  std::uniform_real_distribution<float> sums(-40000.0f, 40000.0f);
  // Left sums pass the clipping limits at times, right ones stay within 5000; the differing sizes
  // also make swapped sides show up.
  for (MixFrame& frame : accumulation) frame = {sums(random), sums(random) / 8.0f};
  int16_t expected[output_block_values];
  const uint32_t expected_level = block_conversion_portable.convert(accumulation, expected);
  for (const BlockConversion* form : block_conversions()) {
    int16_t values[output_block_values];
    EXPECT_EQ(form->convert(accumulation, values), expected_level) << form->name;
    EXPECT_EQ(std::memcmp(values, expected, sizeof values), 0) << form->name;
  }
  // The clearing forms give the same and leave every sum 0.
  const std::vector<MixFrame> kept(accumulation, accumulation + output_block_frames);
  for (const BlockConversion* form : block_conversions()) {
    // Clearing is optional: a form without it has a null pointer here and is passed over.
    if (form->convert_clearing == nullptr) continue;
    // The sums are refilled for each form, because the one before has zeroed them.
    std::copy(kept.begin(), kept.end(), accumulation);
    int16_t values[output_block_values];
    EXPECT_EQ(form->convert_clearing(accumulation, values), expected_level) << form->name;
    EXPECT_EQ(std::memcmp(values, expected, sizeof values), 0) << form->name;
    EXPECT_TRUE(std::all_of(accumulation, accumulation + output_block_frames,
                            [](const MixFrame& f) { return f.left == 0.0f && f.right == 0.0f; }))
        << form->name;
  }
}

// A block whose conversion cleared the sums lets the next one skip its own
// clearing; sums put there in between (here by a conversion of a block's
// worth of the caller's own) must not leak into that next block.
TEST_F(OutputTest, SumsWrittenBetweenBlocksDoNotLeakIntoTheNext) {
  std::vector<uint8_t> bytes = tone_module();
  load_module(bytes);
  std::vector<int16_t> reference(4 * output_block_values);
  for (int b = 0; b < 4; ++b) {
    output_render_block_into(reference.data() + b * output_block_values, false);
  }
  player_stop();  // releases the first module's heap before the second load
  load_module(bytes);
  std::vector<int16_t> values(4 * output_block_values);
  for (int b = 0; b < 4; ++b) {
    output_render_block_into(values.data() + b * output_block_values, false);
    // A leak would shift the next block by up to 5000 on each side, far from the undisturbed
    // reference. The conversion goes to block 15 of the output buffer, so it doesn't touch the
    // values being compared.
    std::fill(accumulation, accumulation + output_block_frames, MixFrame{5000.0f, -5000.0f});
    output_convert_block(15);
  }
  EXPECT_EQ(values, reference);
}

}  // namespace
