// The program-wide player: the calls of player.h over one static,
// program-lifetime song and its device. Stopping ends rendering into the
// caller's buffer too.
#include "player/player.h"

#include <algorithm>

#include "platform/win32.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/song.h"

using namespace player;

constinit ProgramPlayer player::program_player{};

namespace {

constexpr int32_t silent_divisor = 2147483600;  // 0x7FFFFFD0: x 16 / divisor is 0 for every value
constexpr int32_t divisor_base = 80;           // volume v = 1..64 divides by 80 - v: 16 at 64, 32 at 48
constexpr uint32_t full_volume = 64;

}  // namespace

int32_t player::player_prepare(SourceReader& reader, const void* source) {
  const int32_t start_order = playback_start_order;
  playback_start_order = 0;
  const int32_t opened = song_open(program_song, reader, source, PLAYER_FRAME_RATE, start_order);
  program_song.passes = -1;  // the program-wide song plays without end
  // The calls of player.h have always called a file that cannot be opened
  // not an XM module.
  if (program_song.load_failure == LoadFailure::open) program_song.load_failure = LoadFailure::not_xm;
  return opened;
}

int32_t player_play(const void* source, uintptr_t second, int32_t mode) {
  player_stop();
  player_failure = PlayFailure::none;
  if (source == nullptr) return 0;
  SourceReader reader;
  input_source_select(reader, mode, second);

  if (!output_open(program_device, PLAYER_FRAME_RATE)) {
    player_failure = PlayFailure::device;
    return 0;
  }
  if (player_prepare(reader, source) == 0) {
    player_failure = PlayFailure::module;
    return player_stop();
  }
  if (!output_begin(program_device, program_song)) {
    player_failure = PlayFailure::thread;
    return player_stop();
  }
  return 1;
}

int32_t player_stop() {
  output_stop(program_device);
  render_release();
  const LoadFailure failure = program_song.load_failure;
  song_release(program_song);
  program_song.load_failure = failure;  // for player_get_failure
  return 0;
}

uint32_t player_pause() {
  HWAVEOUT device = program_device.handle.load();
  return device != nullptr ? waveOutPause(device) : 0;
}

uint32_t player_resume() {
  HWAVEOUT device = program_device.handle.load();
  return device != nullptr ? waveOutRestart(device) : 0;
}

void player_set_volume(uint32_t volume) {
  volume = std::min(volume, full_volume);  // unsigned: a negative value counts as larger
  program_song.divisor.store(volume == 0 ? silent_divisor : divisor_base - static_cast<int32_t>(volume));
}

uint32_t player_get_level() {
  return render_loaded ? render_level() : program_device.status[program_device.played_block.load()].level.load();
}

uint32_t player_get_time() {
  return render_loaded ? render_time() : program_device.status[program_device.played_block.load()].end_ms.load();
}

uint32_t player_get_position() {
  return render_loaded ? render_position() : program_device.status[program_device.played_block.load()].position.load();
}

uint32_t player_get_tempo() {
  return render_loaded ? render_tempo() : program_device.status[program_device.played_block.load()].tempo.load();
}

const char* player_get_title() { return program_song.title; }

// The texts are only reached from here, so that a program that never asks
// carries none of them.
const char* player_get_failure() {
  switch (player_failure) {
    case PlayFailure::none: return "";
    case PlayFailure::device: return "the sound device cannot be opened";
    case PlayFailure::thread: return "the player's thread cannot be started";
    case PlayFailure::module: break;
  }
  return load_failure_text(program_song.load_failure);
}
