// The frame loop: what one pass clears, the wave index's cycle, the intro's
// start-up and ends, and that drawing and showing frames allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "display/display.h"
#include "intro/intro.h"
#include "platform/testing/display_driver.h"
#include "platform/testing/input.h"
#include "platform/testing/process.h"
#include "platform/testing/sound_device.h"
#include "tests/support/alloc_counter.h"

using namespace intro;

namespace {

class FrameLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_test_reset();
    platform_test_throw_on_exit();
    platform_test_sound_install();  // the intro's music never reaches a sound card
    display_state = DisplayState{};
    std::fill(std::begin(frame), std::end(frame), 0u);
    random_seed = 1;
    intro_setup_stars();
    intro_fill_wave_tables();
    wave_index = 0;
  }
  void TearDown() override {
    platform_test_sound_uninstall();
    platform_test_reset();
  }
};

TEST_F(FrameLoopTest, APassClearsOnlyTheBandBetweenTheBars) {
  constexpr uint32_t marker = 0x00ABCDEF;
  std::fill(std::begin(frame), std::end(frame), marker);
  intro_draw_frame();
  // Column 0 receives no star, logo or text: it shows what the pass cleared.
  for (int32_t y = 0; y < frame_height; ++y) {
    const uint32_t pixel = frame[y * frame_width];
    if (y == 50 || y == 430) {
      EXPECT_EQ(pixel, colour_cycle[0]) << "bar on row " << y;
    } else if (y >= 51 && y <= 428) {
      EXPECT_EQ(pixel, 0u) << "row " << y;
    } else {
      EXPECT_EQ(pixel, marker) << "row " << y;
    }
  }
  EXPECT_EQ(frame[468 * frame_width + 557], marker);  // left of the caption
  EXPECT_NE(frame[468 * frame_width + 558], marker);  // the caption's first pixel
}

TEST_F(FrameLoopTest, TheWaveIndexStepsOncePerPassAndComesBackAfter720) {
  intro_draw_frame();
  EXPECT_EQ(wave_index, 1);
  for (int32_t pass = 1; pass < wave_length - 1; ++pass) intro_draw_frame();
  EXPECT_EQ(wave_index, wave_length - 1);
  intro_draw_frame();
  EXPECT_EQ(wave_index, 0);
}

TEST_F(FrameLoopTest, DrawingAndShowingFramesAllocatesNothing) {
  display_configure(0, "", 0, 1);
  ASSERT_EQ(display_open("QUINTAVELL", frame_width, frame_height), 1);
  intro_read_pictures();
  for (int32_t pass = 0; pass < 3; ++pass) {  // the stand-in's first frames may set up
    intro_draw_frame();
    display_update(frame);
  }
  const uint64_t before = alloc_counter_count();
  for (int32_t pass = 0; pass < 300; ++pass) {
    GetAsyncKeyState(VK_ESCAPE);
    intro_draw_frame();
    display_update(frame);
  }
  EXPECT_EQ(alloc_counter_count(), before);
}

TEST_F(FrameLoopTest, EscapeEndsTheIntroAfterTheFrameItFollows) {
  for (const int presented : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "escape after " << presented);
    std::fill(std::begin(frame), std::end(frame), 0u);
    platform_test_reset();
    platform_test_throw_on_exit();
    display_state = DisplayState{};
    platform_test_escape_after(presented);
    try {
      intro_main();
      ADD_FAILURE() << "the intro returned";
    } catch (const PlatformExit& exit) {
      EXPECT_EQ(exit.status, 0u);
    }
    EXPECT_EQ(platform_test_counters().presented_frames, presented);
    const PlatformMode mode = platform_test_display_mode();
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.bpp, 32);
    if (presented > 0) {
      // The loop left before drawing again: the last frame shown is the Frame.
      EXPECT_TRUE(std::equal(std::begin(frame), std::end(frame),
                             platform_test_last_frame().pixels.begin()));
    } else {
      EXPECT_EQ(frame[50 * frame_width], 0u);  // polled before anything was drawn
    }
  }
}

TEST_F(FrameLoopTest, NoDisplayMeansMinusOneAndNothingShown) {
  PlatformDriver driver;
  driver.mode32 = driver.mode24 = driver.mode16 = PlatformFormat::none;
  platform_test_set_driver(driver);
  EXPECT_EQ(intro_main(), -1);
  EXPECT_EQ(platform_test_counters().presented_frames, 0);
}

}  // namespace
