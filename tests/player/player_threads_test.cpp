// The controlling thread and the feeder thread together, many playbacks in a
// row on the test device with its clock running: every operation of the
// player called while the feeder renders, every stop returning, and what the
// device plays being what the block renderer makes offline. Meant to run
// under ThreadSanitizer (-DQUINTAVELL_SANITIZE=thread) as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/testing/sound_device.h"
#include "platform/testing/threads.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "tests/support/program_song.h"
#include "tools/xm_writer/xm_writer.h"

using namespace player;

namespace {

constexpr int32_t memory_mode = 1;
constexpr uint32_t block_bytes = output_block_frames * 4;  // 4 bytes a stereo frame
constexpr uint32_t step_bytes = block_bytes * 3 / 2;       // the clock moves on 1.5 blocks at a time
constexpr int steps_per_play = 8;                          // 12 blocks: most of a lap, never a whole one
constexpr int plays = 24;

// Four channels of notes with vibrato, volume slides and a tempo change,
// speed 2, so that rows and ticks go by within a few blocks.
std::vector<uint8_t> busy_module() {
  XmModule m;
  m.name = "threads";
  m.speed = 2;
  m.instruments.push_back(xm_instrument(xm_sine_sample(32, 100)));
  m.instruments.push_back(xm_instrument(xm_square_sample(64, 60)));
  m.patterns.push_back(xm_pattern(16));
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 4; ++c)
      m.patterns[0].set(r, c, xm_cell(r % 2 ? "E-4" : "C-5", static_cast<uint8_t>(1 + c % 2), 0x30,
                                      r % 4 == 0 ? xm_fx('4') : xm_fx('A'), 0x24));
  m.patterns[0].set(8, 0, xm_cell("G-4", 1, 0, xm_fx('F'), 140));  // BPM 140 from row 8
  return xm_write(m);
}

// The first blocks of the module as the block renderer makes them offline.
std::vector<uint8_t> offline_render(const std::vector<uint8_t>& bytes, int blocks) {
  player_stop();
  input_source_select(test_reader, memory_mode, bytes.size());
  EXPECT_NE(player_prepare(test_reader, bytes.data()), 0);
  std::vector<uint8_t> out;
  for (int b = 0; b < blocks; ++b) {
    const auto* block = reinterpret_cast<const uint8_t*>(output_buffer + render_block_index * output_block_values);
    output_render_block();
    out.insert(out.end(), block, block + block_bytes);
  }
  player_stop();
  return out;
}

// Waits until the feeder thread has taken the block being played to be the
// one heard, that is, has rendered every block the device finished. Gives up
// after 10 s, which only a thread that never catches up takes.
bool feeder_caught_up(uint32_t bytes_played) {
  const uint32_t playing = bytes_played / block_bytes % output_block_count;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (played_block.load() != playing) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class PlayStopLoop : public testing::Test {
 protected:
  void SetUp() override {
    platform_test_sound_install();
    platform_test_sound_refuse_open(false);
    player_set_volume(64);
  }
  void TearDown() override {
    player_stop();
    player_set_volume(64);
    platform_test_sound_uninstall();
  }
};

// Even plays keep full volume and must play exactly the offline render; odd
// plays pause, resume and change the volume while the song goes on. A play
// in every third round replaces the one before without a stop.
TEST_F(PlayStopLoop, EveryStopReturnsAndEveryPlayPlaysTheSong) {
  const std::vector<uint8_t> bytes = busy_module();
  const std::vector<uint8_t> reference = offline_render(bytes, steps_per_play * 2);
  for (int round = 0; round < plays; ++round) {
    SCOPED_TRACE(round);
    const bool steady = round % 2 == 0;
    if (round % 3 == 2) {
      ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);  // replaced at once
    }
    ASSERT_NE(player_play(bytes.data(), bytes.size(), memory_mode), 0);
    EXPECT_STREQ(player_get_title(), "threads");
    EXPECT_EQ(platform_test_sound_open_count(), 1);

    std::vector<uint8_t> heard;
    uint32_t last_time = 0;
    for (int step = 0; step < steps_per_play; ++step) {
      if (!steady && step == 2) {
        player_pause();
        EXPECT_TRUE(platform_test_sound_play(step_bytes).empty()) << "a paused device plays nothing";
        player_resume();
      }
      if (!steady) player_set_volume(static_cast<uint32_t>(step * 11));  // 0 (silent) up to 77 (full)
      const std::vector<uint8_t> played = platform_test_sound_play(step_bytes);
      ASSERT_EQ(played.size(), step_bytes);
      heard.insert(heard.end(), played.begin(), played.end());
      ASSERT_TRUE(feeder_caught_up(static_cast<uint32_t>(heard.size()))) << "the feeder thread fell behind for good";
      const uint32_t time = player_get_time();
      EXPECT_GE(time, last_time) << "song time running backwards";
      last_time = time;
      player_get_level();
    }
    EXPECT_GT(last_time, 0u);
    if (steady) {
      EXPECT_TRUE(std::equal(heard.begin(), heard.end(), reference.begin())) << "a block played stale or torn";
    }

    if (round % 4 == 3) {
      // Stop with the clock a long way ahead: the thread is rendering when asked to end.
      platform_test_sound_play(step_bytes * 4);
    }
    player_stop();
    EXPECT_EQ(platform_test_threads_running(), 0);
    EXPECT_EQ(platform_test_sound_open_count(), 0);
    EXPECT_STREQ(player_get_title(), "");
    EXPECT_EQ(player_get_time(), 0u);
    EXPECT_EQ(player_get_level(), 0u);
    player_set_volume(64);
  }
}

}  // namespace
