// The web back end, the browser's sound device: the page's AudioWorklet
// reads a ring of the device's bytes out of the program's shared memory, and
// a pump thread of ours keeps about 46 ms of the device's queue in the ring.
// The play position is what the pump has taken, as on a sound card whose own
// buffer is ahead of the ear; while the page has no sound yet (before the
// first click or key) the ring stays full and the position stands still.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/posix/sound/device.h"
#include "platform/posix/web/web_page.h"

namespace {

constexpr uint32_t ring_bytes = 16384;  // a multiple of every frame size: 1, 2 and 4 bytes
constexpr uint32_t ring_frames_ahead = 2048;  // 46 ms at 44,100 Hz
constexpr int pump_period_ms = 5;

// Counters 0 and 1: bytes written into the ring and bytes the page has read,
// both counting on and wrapping at 2^32.
alignas(16) uint8_t ring[ring_bytes];
std::atomic<uint32_t> counters[2];
static_assert(sizeof(std::atomic<uint32_t>) == 4);

struct Pump {
  std::thread thread;
  std::atomic<bool> stopping{false};
};

void run_pump(SoundDevice* device) {
  auto* pump = static_cast<Pump*>(device->backend_state);
  const uint32_t frame_bytes = device->format.nBlockAlign;
  const uint32_t wanted = ring_frames_ahead * frame_bytes;
  while (!pump->stopping.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pump_period_ms));
    uint32_t written = counters[0].load();
    uint32_t filled = written - counters[1].load();
    while (filled < wanted) {
      uint32_t at = written % ring_bytes;
      uint32_t room = std::min(wanted - filled, ring_bytes - at) / frame_bytes * frame_bytes;
      uint32_t taken = sound_device_pull(device, ring + at, room);
      if (taken == 0) break;
      written += taken;
      filled += taken;
      counters[0].store(written);
    }
  }
}

bool web_start(SoundDevice* device, const char*) {
  // What the page may still hold of an earlier device is dropped.
  counters[1].store(counters[0].load());
  auto* pump = new Pump;
  device->backend_state = pump;
  web_page_sound_open(ring, ring_bytes, reinterpret_cast<uint32_t*>(counters),
                      static_cast<int>(device->format.nSamplesPerSec), device->format.nChannels,
                      device->format.wBitsPerSample);
  pump->thread = std::thread(run_pump, device);
  return true;
}

void web_stop(SoundDevice* device) {
  auto* pump = static_cast<Pump*>(device->backend_state);
  pump->stopping.store(true);
  pump->thread.join();
  web_page_sound_close();
  delete pump;
}

}  // namespace

const SoundBackend sound_backend_web = {"web", web_start, web_stop, nullptr, nullptr, nullptr};
