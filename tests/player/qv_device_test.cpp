// The public interface's sound device on the test device, its clock moved by
// the test: it plays what a render of the song gives, at the song's rate,
// takes a seek by time at a block boundary, and says where the sound being
// heard stands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quintavell/quintavell.h"
#include "tests/player/sound_fixture.h"

namespace {

constexpr uint32_t frame_bytes = 4;
constexpr uint32_t block_bytes = 1024 * frame_bytes;

qv_song* open_tone(uint32_t rate, int32_t passes) {
  const std::vector<uint8_t> bytes = tone_module("device", 140);
  qv_options options = QV_OPTIONS_INIT;
  options.rate = rate;
  options.passes = passes;
  return qv_open_memory(bytes.data(), bytes.size(), &options, nullptr);
}

std::vector<int16_t> rendered(uint32_t rate, size_t frames) {
  qv_song* song = open_tone(rate, -1);
  std::vector<int16_t> values(2 * frames);
  EXPECT_EQ(qv_render_s16(song, values.data(), frames), frames);
  qv_close(song);
  return values;
}

using QvDeviceTest = SoundTest;

TEST_F(QvDeviceTest, PlaysWhatTheRenderGives) {
  const std::vector<int16_t> expected = rendered(48000, 40 * 1024);
  qv_song* song = open_tone(48000, -1);
  qv_status status;
  qv_device* device = qv_device_open(song, &status);
  ASSERT_NE(device, nullptr) << qv_status_text(status);
  std::vector<int16_t> heard;
  for (int step = 0; step < 20; ++step) {
    const std::vector<int16_t> values = as_values(platform_test_sound_play(2 * block_bytes));
    heard.insert(heard.end(), values.begin(), values.end());
    // The feeder thread refills what was played before the clock moves on.
    qv_position position;
    ASSERT_TRUE(eventually([&] {
      qv_device_get_position(device, &position);
      return position.frame >= uint64_t{2} * 1024 * (step + 1);
    }));
  }
  EXPECT_EQ(heard, std::vector<int16_t>(expected.begin(), expected.begin() + heard.size()));
  qv_device_close(device);
  qv_close(song);
}

TEST_F(QvDeviceTest, SeekByTimeIsHeardAfterTheBufferedSound) {
  const std::vector<int16_t> expected = rendered(44100, 200 * 1024);
  qv_song* song = open_tone(44100, -1);
  qv_device* device = qv_device_open(song, nullptr);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(qv_device_seek_ms(device, 2000), 1);
  auto heard_at_least = [device](uint64_t frame) {
    return eventually([device, frame] {
      qv_position position;
      qv_device_get_position(device, &position);
      return position.frame >= frame;
    });
  };
  // The 16 blocks filled before the seek play first, half a lap at a time;
  // the blocks rendered after the request go on at frame 88,200.
  EXPECT_EQ(as_values(platform_test_sound_play(8 * block_bytes)),
            std::vector<int16_t>(expected.begin(), expected.begin() + 8 * 2048));
  ASSERT_TRUE(heard_at_least(9 * 1024));
  EXPECT_EQ(as_values(platform_test_sound_play(8 * block_bytes)),
            std::vector<int16_t>(expected.begin() + 8 * 2048, expected.begin() + 16 * 2048));
  ASSERT_TRUE(heard_at_least(88200 + 1024));
  EXPECT_EQ(as_values(platform_test_sound_play(block_bytes)),
            std::vector<int16_t>(expected.begin() + 2 * 88200, expected.begin() + 2 * (88200 + 1024)));
  qv_device_close(device);
  qv_close(song);
}

TEST_F(QvDeviceTest, FailuresSayWhyAndTheEndIsHeard) {
  qv_song* song = open_tone(44100, 1);
  platform_test_sound_refuse_open(true);
  qv_status status = QV_OK;
  EXPECT_EQ(qv_device_open(song, &status), nullptr);
  EXPECT_EQ(status, QV_ERROR_DEVICE);
  platform_test_sound_refuse_open(false);
  qv_device* device = qv_device_open(song, &status);
  ASSERT_NE(device, nullptr);
  // Half a lap at a time, each time once the feeder has caught up, until
  // the sound heard is past the end of the one pass.
  const uint64_t length_frames = qv_length_ms(song) * 44100 / 1000;
  qv_position position{};
  for (uint64_t played = 0; played < length_frames + 32 * 1024 && position.ended == 0; played += 8 * 1024) {
    platform_test_sound_play(8 * block_bytes);
    // Once the end is heard nothing more is played: the feeder may still be
    // filling the blocks after it.
    ASSERT_TRUE(eventually([&] {
      qv_device_get_position(device, &position);
      return position.ended == 1 || position.frame >= played + 8 * 1024;
    }));
  }
  EXPECT_EQ(position.ended, 1);
  EXPECT_LE(position.frame, length_frames + 44100 * 2500 / 140 / 1000);  // within a tick of the length
  qv_device_close(device);
  qv_close(song);
}

}  // namespace
