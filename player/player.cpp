// Starting and stopping playback, in a fixed order: nothing is used by the
// feeder thread before it is complete, and nothing it uses is released
// before the thread has ended. Stopping ends rendering into the caller's
// buffer too.
#include "player/player.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/win32.h"
#include "player/channel.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/sequencer.h"
#include "player/song_flow.h"

using namespace player;

PlayFailure player::player_failure;

namespace {

HANDLE feeder_thread;

constexpr int32_t silent_divisor = 2147483600;  // 0x7FFFFFD0: x 16 / divisor is 0 for every value
constexpr int32_t divisor_base = 80;           // volume v = 1..64 divides by 80 - v: 16 at 64, 32 at 48
constexpr uint32_t full_volume = 64;
constexpr DWORD loop_without_end = 0xFFFFFFFFu;  // 2^32 - 1 laps of 372 ms: over 50 years

}  // namespace

int32_t player::playback_start_order;

int32_t player::player_prepare(const void* source) {
  const int32_t start_order = playback_start_order;
  playback_start_order = 0;
  std::fill(std::begin(voices), std::end(voices), Voice{});
  std::fill(std::begin(channels), std::end(channels), Channel{});
  output_sums_cleared = false;  // the next block clears the accumulation area itself
  song_flow_forget();
  player_heap = HeapCreate(0, 0, 0);
  if (player_heap == nullptr) {
    module_load_failure = LoadFailure::out_of_memory;
    return 0;
  }

  void* opened = input_source.source_open(source);
  input_source.source_read(module_header(), module_header_bytes);
  bool is_xm = std::memcmp(module_header(), "Exte", 4) == 0;
  if (!is_xm) module_load_failure = LoadFailure::not_xm;
  bool loaded = is_xm && module_load(&module) != 0;
  input_source.source_close(opened);
  if (!loaded) return 0;

  if (output_divisor.load() == 0) output_divisor.store(output_full_volume_divisor);
  for (int k = 0; k < voice_count; ++k) {
    voices[k].index = static_cast<uint32_t>(k);
    voices[k].step_integer = 1;  // a step of exactly 1.0
  }
  for (int k = 0; k < module.channel_count; ++k) channels[k].voice = &voices[k];

  module.speed = module.default_speed;
  module.global_volume = 64;  // full song volume
  module.tick_samples_left = 0;
  module.tick = 0;
  module.pattern_delay = 0;
  // The first tick takes row 0 of order 0, or of the start order asked for.
  module.next_order = start_order > 0 && start_order < sequencer_order_count(module) ? start_order : 0;
  module.next_row = 0;
  module.elapsed_ms = 0;
  module.global_volume_slide_memory = 0;
  sequencer_set_bpm(module.default_bpm);
  return 1;
}

int32_t player_play(const void* source, uintptr_t second, int32_t mode) {
  player_stop();
  player_failure = PlayFailure::none;
  if (source == nullptr) return 0;
  input_source_select(mode, second);

  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &player_output_format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    player_failure = PlayFailure::device;
    return 0;
  }
  output_device.store(device);

  if (player_prepare(source) == 0) {
    player_failure = PlayFailure::module;
    return player_stop();
  }

  output_header = WAVEHDR{};
  output_header.lpData = reinterpret_cast<LPSTR>(output_buffer);
  output_header.dwBufferLength = output_buffer_bytes;
  output_header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  output_header.dwLoops = loop_without_end;
  waveOutPrepareHeader(device, &output_header, sizeof output_header);

  do output_render_block();  // the whole buffer, blocks 0 to 15, before the device starts
  while (render_block_index != 0);

  output_stop.store(0);
  waveOutWrite(device, &output_header, sizeof output_header);

  DWORD thread_id;
  feeder_thread = CreateThread(nullptr, 0, output_feeder_thread, nullptr, 0, &thread_id);
  if (feeder_thread == nullptr) {
    player_failure = PlayFailure::thread;
    return player_stop();
  }
  SetThreadPriority(feeder_thread, THREAD_PRIORITY_TIME_CRITICAL);
  return 1;
}

int32_t player_stop() {
  if (feeder_thread != nullptr) {
    HANDLE thread = feeder_thread;
    feeder_thread = nullptr;
    output_stop.store(1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }

  render_release();
  played_block.store(0);
  for (BlockStatus& status : block_status) {
    status.level.store(0);
    status.end_ms.store(0);
    status.position.store(0);
    status.tempo.store(0);
  }
  std::fill(std::begin(title), std::end(title), '\0');
  render_block_index = 0;
  output_frames_rendered = 0;

  if (HWAVEOUT device = output_device.load(); device != nullptr) {
    waveOutReset(device);
    waveOutUnprepareHeader(device, &output_header, sizeof output_header);
    waveOutClose(device);
    output_device.store(nullptr);
  }
  if (player_heap != nullptr) {
    HeapDestroy(player_heap);
    player_heap = nullptr;
  }
  return 0;
}

uint32_t player_pause() {
  HWAVEOUT device = output_device.load();
  return device != nullptr ? waveOutPause(device) : 0;
}

uint32_t player_resume() {
  HWAVEOUT device = output_device.load();
  return device != nullptr ? waveOutRestart(device) : 0;
}

void player_set_volume(uint32_t volume) {
  volume = std::min(volume, full_volume);  // unsigned: a negative value counts as larger
  output_divisor.store(volume == 0 ? silent_divisor : divisor_base - static_cast<int32_t>(volume));
}

uint32_t player_get_level() { return render_loaded ? render_level() : block_status[played_block.load()].level.load(); }

uint32_t player_get_time() { return render_loaded ? render_time() : block_status[played_block.load()].end_ms.load(); }

uint32_t player_get_position() {
  return render_loaded ? render_position() : block_status[played_block.load()].position.load();
}

uint32_t player_get_tempo() { return render_loaded ? render_tempo() : block_status[played_block.load()].tempo.load(); }

const char* player_get_title() { return title; }

// The texts are only reached from here, so that a program that never asks
// carries none of them.
const char* player_get_failure() {
  switch (player_failure) {
    case PlayFailure::none: return "";
    case PlayFailure::device: return "the sound device cannot be opened";
    case PlayFailure::thread: return "the player's thread cannot be started";
    case PlayFailure::module: break;
  }
  return load_failure_text(module_load_failure);
}
