// The test sound back end: no thread of its own; the test's
// platform_test_sound_play takes bytes from the device opened last.
#include "platform/testing/sound_device.h"

#include <atomic>
#include <mutex>

#include "platform/posix/sound/device.h"

namespace {

// Stands in for a sound card whose clock is the test itself. Once installed, the back end's
// callbacks note the device opened last, the number open and the bytes last written, all under one
// lock. A play call then pulls bytes from that device on the caller's thread.
std::atomic<bool> refusing{false};
std::mutex test_lock;  // the fields below: the test's thread and the device's callers
SoundDevice* latest = nullptr;
int open_count = 0;
std::vector<uint8_t> written;

bool test_start(SoundDevice* device, const char*) {
  // Refusing returns before anything is recorded, so a failed open changes neither the count nor
  // the latest device.
  if (refusing.load()) return false;
  std::lock_guard<std::mutex> hold(test_lock);
  latest = device;
  ++open_count;
  return true;
}

void test_stop(SoundDevice* device) {
  std::lock_guard<std::mutex> hold(test_lock);
  // No earlier device takes its place: open A, then B, stop B, and A still counts as open but play
  // returns nothing.
  if (latest == device) latest = nullptr;
  --open_count;
}

void test_queued(SoundDevice*, const WAVEHDR* header) {
  std::lock_guard<std::mutex> hold(test_lock);
  written.assign(header->lpData, header->lpData + header->dwBufferLength);
}

const SoundBackend test_backend = {"test", test_start, test_stop, test_queued, nullptr, nullptr};

}  // namespace

void platform_test_sound_install() { sound_backend_override.store(&test_backend); }

void platform_test_sound_uninstall() { sound_backend_override.store(nullptr); }

void platform_test_sound_refuse_open(bool refuse) { refusing.store(refuse); }

int platform_test_sound_open_count() {
  std::lock_guard<std::mutex> hold(test_lock);
  return open_count;
}

std::vector<uint8_t> platform_test_sound_play(uint32_t bytes) {
  std::lock_guard<std::mutex> hold(test_lock);
  std::vector<uint8_t> played(bytes);
  // The lock is held through the pull, so test_stop cannot finish meanwhile; the mutex is not
  // recursive, so the pull must not re-enter these functions.
  played.resize(latest != nullptr ? sound_device_pull(latest, played.data(), bytes) : 0);
  return played;
}

std::vector<uint8_t> platform_test_sound_written_bytes() {
  std::lock_guard<std::mutex> hold(test_lock);
  return written;
}
