// What the sound tests share: a module that sounds from its first frame, the
// test device in place of the real one, and a reference render made offline.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/sound_device.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "tests/support/program_song.h"
#include "tools/xm_writer/xm_writer.h"

using namespace player;

// A looping square wave on channel 0 from row 0, so that every block holds
// sound; `bpm` sets the tick length.
inline std::vector<uint8_t> tone_module(const std::string& name = "tone", uint16_t bpm = 125) {
  XmModule m;
  m.name = name;
  m.bpm = bpm;
  m.instruments.push_back(xm_instrument(xm_square_sample(64, 100)));
  m.patterns.push_back(xm_pattern(64));
  m.patterns[0].set(0, 0, xm_cell("C-4", 1));
  return xm_write(m);
}

constexpr int32_t memory_mode = 1;

// The first `blocks` blocks of a module as the block renderer makes them,
// without device or thread.
inline std::vector<int16_t> reference_render(const std::vector<uint8_t>& bytes, int blocks) {
  player_stop();
  input_source_select(test_reader, memory_mode, bytes.size());
  EXPECT_NE(player_prepare(test_reader, bytes.data()), 0);
  std::vector<int16_t> values;
  for (int b = 0; b < blocks; ++b) {
    const int16_t* block = output_buffer + render_block_index * output_block_values;
    output_render_block();
    values.insert(values.end(), block, block + output_block_values);
  }
  player_stop();
  return values;
}

inline std::vector<int16_t> as_values(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> values(bytes.size() / 2);
  std::memcpy(values.data(), bytes.data(), values.size() * 2);
  return values;
}

// Waits for the feeder thread, which looks at the device every 5 ms; true
// once `done` holds, false after 5 s.
template <typename Done>
bool eventually(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Every test starts stopped, at full volume, on the test device.
class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_test_sound_install();
    platform_test_sound_refuse_open(false);
    player_stop();
    player_set_volume(64);
  }
  void TearDown() override {
    player_stop();
    player_set_volume(64);
    platform_test_sound_uninstall();
  }
};
