// The player's operations on the test device: set-up, the feeder thread,
// pause, replacement and tear-down, and every failure leaving nothing open.
#include <functional>

#include "platform/testing/process.h"
#include "platform/testing/threads.h"
#include "tests/player/sound_fixture.h"

namespace {

using PlayerTest = SoundTest;

// One block is 1024 stereo frames of 4 bytes each.
constexpr uint32_t block_bytes = 4096;
// In this mode the first argument of player_play is a path and the size is passed as 0.
constexpr int32_t file_mode = 2;

// Song time at the end of song block b: frames x 20 / 882.
uint32_t end_ms_of(int b) { return static_cast<uint32_t>((b + 1) * 1024 * 20 / 882); }

// Copies count blocks starting at block first. The range is not checked, so values must hold at
// least first + count whole blocks.
std::vector<int16_t> blocks_of(const std::vector<int16_t>& values, int first, int count) {
  return {values.begin() + first * output_block_values, values.begin() + (first + count) * output_block_values};
}

// Stopped: no device, thread or heap left, and the queries read as stopped.
void expect_stopped() {
  // These are read once, without waiting, so whatever stopped the player must have closed the
  // device and ended the thread before it returned.
  EXPECT_EQ(platform_test_sound_open_count(), 0);
  EXPECT_EQ(platform_test_threads_running(), 0);
  EXPECT_EQ(player_heap, nullptr);
  EXPECT_STREQ(player_get_title(), "");
  EXPECT_EQ(player_get_level(), 0u);
  EXPECT_EQ(player_get_time(), 0u);
}

TEST_F(PlayerTest, EverythingReadsAsStoppedBeforeAnyPlay) {
  EXPECT_EQ(player_stop(), 0);
  // With nothing playing, pause and resume return 0, the same value as MMSYSERR_NOERROR, so a
  // caller cannot tell the two apart by the result.
  EXPECT_EQ(player_pause(), 0u);
  EXPECT_EQ(player_resume(), 0u);
  expect_stopped();
}

TEST_F(PlayerTest, PlayRendersTheWholeBufferBeforeTheDeviceStarts) {
  std::vector<uint8_t> bytes = tone_module("pre-fill");
  std::vector<int16_t> reference = reference_render(bytes, 16);
  ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);
  EXPECT_EQ(as_values(platform_test_sound_written_bytes()), reference);  // as it was when written
  EXPECT_STREQ(player_get_title(), "pre-fill");
  EXPECT_EQ(platform_test_sound_open_count(), 1);
  EXPECT_EQ(platform_test_threads_running(), 1);
  EXPECT_EQ(platform_test_last_thread_priority(), THREAD_PRIORITY_TIME_CRITICAL);
  // Filling the buffer in advance also sets the end time of all 16 blocks, from 23 ms for block 0
  // to 371 ms for block 15.
  for (int b = 0; b < 16; ++b) EXPECT_EQ(block_status[b].end_ms.load(), end_ms_of(b)) << "block " << b;
  // The time reported is the end of the block being heard, not of the last one rendered, so it is
  // 23 ms before the device has moved at all.
  EXPECT_EQ(player_get_time(), end_ms_of(0));  // block 0 is heard first
  EXPECT_NE(player_get_level(), 0u);
}

TEST_F(PlayerTest, FeederRendersEachBlockAfterItHasPlayed) {
  std::vector<uint8_t> bytes = tone_module();
  // Eighteen blocks are one lap of the 16-block ring plus the two that the feeder must render over
  // blocks 0 and 1.
  std::vector<int16_t> reference = reference_render(bytes, 18);
  ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);

  EXPECT_EQ(as_values(platform_test_sound_play(2 * block_bytes)), blocks_of(reference, 0, 2));
  // Blocks 0 and 1 rendered anew; block 2 is heard.
  ASSERT_TRUE(eventually([] { return player_get_time() == end_ms_of(2); }));
  // Together with the first two this completes the lap, all of it from the initial fill.
  EXPECT_EQ(as_values(platform_test_sound_play(14 * block_bytes)), blocks_of(reference, 2, 14));
  // A whole lap on: block 0 holds song block 16.
  ASSERT_TRUE(eventually([] { return player_get_time() == end_ms_of(16); }));
  // Had the feeder not replaced the first two blocks, song blocks 0 and 1 would be heard again
  // here. The wait above is needed because the feeder renders on its own thread.
  EXPECT_EQ(as_values(platform_test_sound_play(2 * block_bytes)), blocks_of(reference, 16, 2));
}

TEST_F(PlayerTest, PauseRendersNothingAndKeepsTimeAndLevel) {
  std::vector<uint8_t> bytes = tone_module();
  ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);
  platform_test_sound_play(block_bytes);
  // The feeder must have settled on block 1 before time and level are noted, or they could still
  // change after the pause.
  ASSERT_TRUE(eventually([] { return player_get_time() == end_ms_of(1); }));
  const uint32_t time = player_get_time();
  const uint32_t level = player_get_level();

  EXPECT_EQ(player_pause(), static_cast<uint32_t>(MMSYSERR_NOERROR));
  // The refused bytes must not move the play position either: after resuming, a single block leads
  // from block 1 to block 2, as the last check confirms.
  EXPECT_TRUE(platform_test_sound_play(2 * block_bytes).empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // ten of the feeder's looks
  EXPECT_EQ(player_get_time(), time);
  EXPECT_EQ(player_get_level(), level);

  EXPECT_EQ(player_resume(), static_cast<uint32_t>(MMSYSERR_NOERROR));
  EXPECT_EQ(platform_test_sound_play(block_bytes).size(), block_bytes);
  EXPECT_TRUE(eventually([] { return player_get_time() == end_ms_of(2); }));
}

TEST_F(PlayerTest, StopWhilePlayingReleasesEverythingAndEmptiesTheTitle) {
  std::vector<uint8_t> bytes = tone_module("to be stopped");
  ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);
  // A null module stops the player and returns 0, the same value a failed play gives.
  EXPECT_EQ(player_play(nullptr, 0, 0), 0);
  expect_stopped();
}

TEST_F(PlayerTest, EachPlayStartsFromTheBeginningAndUnpaused) {
  std::vector<uint8_t> bytes = tone_module();
  std::vector<int16_t> reference = reference_render(bytes, 16);
  ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);
  platform_test_sound_play(3 * block_bytes);
  ASSERT_TRUE(eventually([] { return player_get_time() == end_ms_of(3); }));
  // Left paused on purpose, so that the next play has to clear the paused state as well as the
  // position.
  player_pause();

  // Replaces the running playback without a stop in between; the counts of one below show that the
  // old device and thread are gone.
  ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);
  EXPECT_EQ(platform_test_sound_open_count(), 1);
  EXPECT_EQ(platform_test_threads_running(), 1);
  EXPECT_EQ(as_values(platform_test_sound_written_bytes()), reference);
  EXPECT_EQ(player_get_time(), end_ms_of(0));
  EXPECT_EQ(as_values(platform_test_sound_play(block_bytes)), blocks_of(reference, 0, 1));  // not paused
}

TEST_F(PlayerTest, PlaysAResourceOfTheProgram) {
  std::vector<uint8_t> bytes = tone_module("from a resource");
  ASSERT_TRUE(platform_test_add_resource(201, 10, bytes.data(), bytes.size()));  // 10: raw data
  // With mode 0 and a module that is not null, the pointer carries the resource number and the
  // size argument carries the handle of the program that holds it.
  EXPECT_NE(player_play(MAKEINTRESOURCEA(201), reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)), 0), 0);
  EXPECT_STREQ(player_get_title(), "from a resource");
  // Stopped before the test platform is reset, so that no playback runs across the reset.
  player_stop();
  platform_test_reset();
}

TEST_F(PlayerTest, EveryFailureLeavesNothingOpen) {
  std::vector<uint8_t> tone = tone_module("failing");
  std::vector<uint8_t> not_xm = tone;
  not_xm[3] = 'x';  // "Extx"
  XmModule crowded;
  crowded.instruments.push_back(xm_instrument(xm_square_sample(64, 100)));
  // The written file claims 17 samples although the instrument has one, so it still passes as XM
  // and fails only during the load.
  crowded.instruments[0].stored_sample_count = 17;  // more than 16 samples: the load fails
  std::vector<uint8_t> unloadable = xm_write(crowded);

  // Each failure is armed inside play, which runs after the successful play in the loop. Armed any
  // earlier, it would strike that first play instead of the replacement.
  struct FailureCase {
    const char* what;
    std::function<int32_t()> play;
    const char* reason;  // what player_get_failure says
  } cases[] = {
      {"no device", [&] { platform_test_sound_refuse_open(true); return player_play(tone.data(), tone.size(), memory_mode); },
       "the sound device cannot be opened"},
      {"no heap", [&] { platform_test_fail_next_heap_create(); return player_play(tone.data(), tone.size(), memory_mode); },
       "out of memory"},
      {"not XM", [&] { return player_play(not_xm.data(), not_xm.size(), memory_mode); }, "not an XM module"},
      {"no such file", [] { return player_play("no/such/module.xm", 0, file_mode); }, "not an XM module"},
      {"no such resource", [] { return player_play(MAKEINTRESOURCEA(999), 0, 0); }, "not an XM module"},
      {"load fails", [&] { return player_play(unloadable.data(), unloadable.size(), memory_mode); },
       "an instrument has more than 16 samples"},
      {"no thread", [&] { platform_test_fail_next_thread_create(); return player_play(tone.data(), tone.size(), memory_mode); },
       "the player's thread cannot be started"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(player_play(tone.data(), tone.size(), memory_mode), 0);  // something to replace
    // A successful play clears the reason left by the case before, so the text checked below can
    // only come from this case.
    EXPECT_STREQ(player_get_failure(), "");
    EXPECT_EQ(c.play(), 0);
    EXPECT_STREQ(player_get_failure(), c.reason);
    // The playback that was to be replaced must be gone too, not only what the failed attempt had
    // opened.
    expect_stopped();
    // Refusing to open lasts until it is switched off, unlike the failures that hit only the next
    // call, so without this the next case could not start its first play.
    platform_test_sound_refuse_open(false);
  }
}

}  // namespace
