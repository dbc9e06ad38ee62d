// Showing a Frame: lock refusal, the inactive application, one message per
// call, restoring lost surfaces, the sleeps and the stretch into a window.
#include "tests/display/display_fixture.h"

namespace {

TEST_F(DisplayTest, ARefusedLockDropsTheFrameAtOnce) {
  for (const int32_t windowed : {0, 1}) {
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    fresh();
    PlatformDriver driver;
    driver.lock_refused = true;
    ASSERT_EQ(open(driver, windowed), 1);
    const int sleeps_before = platform_test_sleep_count();
    EXPECT_EQ(display_update(picture.data()), 0);
    EXPECT_EQ(platform_test_sleep_count(), sleeps_before);  // not even the window's Sleep(1)
    EXPECT_EQ(platform_test_counters().presented_frames, 0);
  }
}

struct PaceCase {
  int32_t windowed;
  int restores;  // per frame
  std::vector<DWORD> sleeps;
};

TEST_F(DisplayTest, EachFrameRestoresLocksPresentsAndSleeps) {
  const PaceCase cases[] = {{0, 1, {0}}, {1, 2, {0, 1}}};
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.windowed ? "windowed" : "full screen");
    fresh();
    ASSERT_EQ(open(PlatformDriver{}, c.windowed), 1);
    platform_test_lose_surfaces();  // restored before the lock, every frame
    const int sleeps_before = platform_test_sleep_count();
    ASSERT_EQ(display_update(picture.data()), 1);
    const PlatformCounters counters = platform_test_counters();
    EXPECT_EQ(counters.restore_calls, c.restores);
    EXPECT_EQ(counters.lock_calls, 1);
    EXPECT_EQ(counters.flip_calls, c.windowed ? 0 : 1);
    EXPECT_EQ(counters.blt_calls, c.windowed ? 1 : 0);
    EXPECT_EQ(counters.presented_frames, 1);
    const std::vector<DWORD> all = sleeps();
    EXPECT_EQ(std::vector<DWORD>(all.begin() + sleeps_before, all.end()), c.sleeps);
    EXPECT_EQ(platform_test_last_frame().pixels[640 * 479 + 639], picture[640 * 479 + 639]);
  }
}

TEST_F(DisplayTest, OneMessagePerCallAndNothingShownWhileInactive) {
  for (const int32_t windowed : {0, 1}) {
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    fresh();
    ASSERT_EQ(open(PlatformDriver{}, windowed), 1);
    while (platform_test_queued_messages() > 0) display_update(picture.data());  // set-up's own
    const PlatformCounters before = platform_test_counters();
    ASSERT_TRUE(platform_test_post_message(display_state.window, WM_ACTIVATEAPP, 0, 0));
    ASSERT_TRUE(platform_test_post_message(display_state.window, WM_ACTIVATEAPP, 1, 0));
    const int sleeps_before = platform_test_sleep_count();

    EXPECT_EQ(display_update(picture.data()), 1);  // takes the first: inactive
    EXPECT_EQ(platform_test_queued_messages(), 1);
    EXPECT_EQ(display_state.active, 0);
    EXPECT_EQ(platform_test_counters().lock_calls, before.lock_calls);
    EXPECT_EQ(platform_test_counters().presented_frames, before.presented_frames);
    EXPECT_EQ(platform_test_sleep_count() - sleeps_before, windowed);  // the window's Sleep(1)

    EXPECT_EQ(display_update(picture.data()), 1);  // takes the second: active again
    EXPECT_EQ(platform_test_queued_messages(), 0);
    EXPECT_EQ(display_state.active, 1);
    EXPECT_EQ(platform_test_counters().presented_frames, before.presented_frames + 1);
  }
}

TEST_F(DisplayTest, AWindowedFrameIsStretchedToTheClientArea) {
  // Sizing frames of 324 and 244 make the borderless window, and so its client
  // area, 1280 x 960: twice the Frame each way.
  platform_test_set_metric(SM_CXSCREEN, 1920);
  platform_test_set_metric(SM_CYSCREEN, 1200);
  platform_test_set_metric(SM_CXFRAME, 324);
  platform_test_set_metric(SM_CYFRAME, 244);
  ASSERT_EQ(open(PlatformDriver{}, 1, 1), 1);
  ASSERT_EQ(platform_test_last_window().width, 1280);
  // Four quadrants of one colour each: their middles survive any scaling.
  std::vector<uint32_t> quadrants(640 * 480);
  const uint32_t colours[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) quadrants[y * 640 + x] = colours[(y / 240) * 2 + x / 320];
  }
  ASSERT_EQ(display_update(quadrants.data()), 1);
  const PlatformFrame shown = platform_test_last_frame();
  ASSERT_EQ(shown.width, 1280);
  ASSERT_EQ(shown.height, 960);
  EXPECT_EQ(shown.pixels[240 * 1280 + 320], colours[0]);
  EXPECT_EQ(shown.pixels[240 * 1280 + 960], colours[1]);
  EXPECT_EQ(shown.pixels[720 * 1280 + 320], colours[2]);
  EXPECT_EQ(shown.pixels[720 * 1280 + 960], colours[3]);
}

}  // namespace
