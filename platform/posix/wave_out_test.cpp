// The test back end: no thread of its own; the test's sound_device_play
// takes bytes from the device opened last.
#include <atomic>
#include <mutex>

#include "platform/posix/wave_out_device.h"
#include "platform/testing/sound_device.h"

namespace {

// Acts as a sound device driven by a test instead of by hardware. Starting a device makes it the
// current one and raises the open count; the test then pulls bytes from it on demand, and the
// contents of the last queued buffer are kept for inspection. The mutex guards this shared record,
// while the two switches are atomics read without it.
std::atomic<bool> installed{false};
std::atomic<bool> refusing{false};
std::mutex test_lock;  // the fields below: the test's thread and the device's callers
WaveDevice* latest = nullptr;
int open_count = 0;
std::vector<uint8_t> written;

bool test_start(WaveDevice* device, const char*) {
  if (refusing.load()) return false;
  std::lock_guard<std::mutex> hold(test_lock);
  latest = device;
  ++open_count;
  return true;
}

void test_stop(WaveDevice* device) {
  std::lock_guard<std::mutex> hold(test_lock);
  // Stopping an older device leaves a newer one current.
  if (latest == device) latest = nullptr;
  --open_count;
}

void test_queued(WaveDevice*, const WAVEHDR* header) {
  std::lock_guard<std::mutex> hold(test_lock);
  written.assign(header->lpData, header->lpData + header->dwBufferLength);
}

}  // namespace

const WaveBackend wave_backend_test = {"test", test_start, test_stop, test_queued};

bool wave_test_device_installed() { return installed.load(); }

void sound_device_install() { installed.store(true); }

void sound_device_uninstall() { installed.store(false); }

void sound_device_refuse_open(bool refuse) { refusing.store(refuse); }

int sound_device_open_count() {
  std::lock_guard<std::mutex> hold(test_lock);
  return open_count;
}

std::vector<uint8_t> sound_device_play(uint32_t bytes) {
  std::lock_guard<std::mutex> hold(test_lock);
  std::vector<uint8_t> played(bytes);
  // The lock is held through the pull, so test_stop cannot finish meanwhile. The result shrinks to
  // the count returned, or to nothing without a device.
  played.resize(latest != nullptr ? wave_device_pull(latest, played.data(), bytes) : 0);
  return played;
}

std::vector<uint8_t> sound_device_written_bytes() {
  std::lock_guard<std::mutex> hold(test_lock);
  return written;
}
