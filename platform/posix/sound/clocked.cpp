// The back ends without a sound card, "null" and "wav:FILE": a clock thread
// takes the device's bytes in real time; "null" drops them, "wav" writes them
// (only what was played, no silence) to a WAV file that is complete at close.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "player/wav_file.h"
#include "platform/posix/sound/device.h"

namespace {

// The clock thread wakes every 20 ms, as a sound card's interrupt comes once
// per stretch of the buffer it has played, not for every few frames: each
// wake-up costs the process a task switch whether or not it finds work.
constexpr int clock_period_ms = 20;
constexpr uint32_t chunk_bytes = 8192;  // bytes taken per pull: 2048 frames of 16-bit stereo, 46 ms

struct ClockedDevice {
  std::thread clock;
  std::atomic<bool> stopping{false};
  bool writes = false;  // "wav": the bytes go to the file
  WavFile wav;
};

// Takes as many bytes as real time has played since the start, every 20 ms,
// but at most 8192 bytes a time: after a stall (the machine busy) it catches
// up at about twice real time, a pace the feeder thread (which looks every
// 5 ms and renders a block in far less) keeps ahead of, so it never overtakes it.
void run_clock(SoundDevice* device) {
  auto* state = static_cast<ClockedDevice*>(device->backend_state);
  const uint32_t frame_bytes = device->format.nBlockAlign;
  const uint32_t rate = device->format.nSamplesPerSec;
  const auto start = std::chrono::steady_clock::now();
  uint64_t frames_done = 0;
  uint8_t chunk[chunk_bytes];
  while (!state->stopping.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(clock_period_ms));
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    uint64_t frames_due = static_cast<uint64_t>(elapsed.count()) * rate / 1000000;  // 10^6 microseconds a second
    if (frames_done >= frames_due) continue;
    uint64_t frames = std::min<uint64_t>(frames_due - frames_done, chunk_bytes / frame_bytes);
    uint32_t taken = sound_device_pull(device, chunk, static_cast<uint32_t>(frames * frame_bytes));
    if (state->writes && taken > 0) wav_file_append(&state->wav, chunk, taken);
    frames_done += frames;
  }
}

void clocked_begin(SoundDevice* device, ClockedDevice* state) {
  device->backend_state = state;
  state->clock = std::thread(run_clock, device);
}

void clocked_stop(SoundDevice* device) {
  auto* state = static_cast<ClockedDevice*>(device->backend_state);
  state->stopping.store(true);
  state->clock.join();
  if (state->writes) wav_file_finish(&state->wav);
  delete state;
}

bool null_start(SoundDevice* device, const char*) {
  clocked_begin(device, new ClockedDevice);
  return true;
}

bool wav_start(SoundDevice* device, const char* path) {
  auto* state = new ClockedDevice;
  state->writes = true;
  if (!wav_file_create(&state->wav, path, device->format)) {
    delete state;
    return false;
  }
  clocked_begin(device, state);
  return true;
}

}  // namespace

const SoundBackend sound_backend_null = {"null", null_start, clocked_stop, nullptr};
const SoundBackend sound_backend_wav = {"wav:", wav_start, clocked_stop, nullptr};
