// The test controls (platform/testing/*.h) and the counters and sleep
// record they read.
#include <array>
#include <atomic>
#include <mutex>

#include "platform/posix/stand_in.h"
#include "platform/testing/display_driver.h"
#include "platform/testing/input.h"
#include "platform/testing/process.h"

namespace {

StandInCounters counters;

std::mutex sleep_lock;  // Sleep is called from any thread
std::array<DWORD, platform_test_sleep_capacity> sleeps;
// Counts every call, so it can exceed the number of durations held in sleeps.
int sleep_total = 0;

// An exit hook must not return; throwing meets that and carries the status out to the test.
void throw_exit(UINT status) { throw PlatformExit{status}; }

// Any control makes the run a test run: headless from then on.
StandInSettings& test_settings() {
  // Nothing here turns headless off again, not even platform_test_reset, which itself comes
  // through here.
  StandInSettings& settings = stand_in_settings();
  settings.headless = true;
  return settings;
}

}  // namespace

StandInCounters& stand_in_counters() { return counters; }

void sleep_record(DWORD milliseconds) {
  std::lock_guard<std::mutex> hold(sleep_lock);
  // Once the array is full, later calls only raise the total.
  if (sleep_total < platform_test_sleep_capacity) sleeps[sleep_total] = milliseconds;
  ++sleep_total;
}

void platform_test_reset() {
  StandInSettings& settings = test_settings();
  settings.driver = PlatformDriver{};
  settings.escape_after = -1;
  settings.capture_frame = 0;
  direct_draw_clear();
  windows_clear();
  bitmaps_clear();
  resources_clear();
  presentation_clear();
  queue_clear();
  keys_clear();
  metrics_reset();
  message_boxes_clear();
  // Listed by hand: a counter left out would carry its value into the next test.
  for (std::atomic<int>* counter :
       {&counters.lock_calls, &counters.flip_calls, &counters.blt_calls, &counters.restore_calls,
        &counters.set_display_mode_calls, &counters.presented_frames, &counters.message_boxes,
        &counters.windows_created, &counters.default_procedure_calls})
    *counter = 0;
  {
    std::lock_guard<std::mutex> hold(sleep_lock);
    // The old durations stay in the array; platform_test_sleep_duration hides them by checking the
    // index against the total.
    sleep_total = 0;
  }
  ticks_set(0, false);
  // Takes back the hook that platform_test_throw_on_exit may have left.
  platform_test_set_exit_hook(nullptr);
}

void platform_test_set_ticks(DWORD ticks, bool frozen) {
  test_settings();
  ticks_set(ticks, frozen);
}

int platform_test_sleep_count() {
  std::lock_guard<std::mutex> hold(sleep_lock);
  return sleep_total;
}

DWORD platform_test_sleep_duration(int index) {
  std::lock_guard<std::mutex> hold(sleep_lock);
  return index >= 0 && index < sleep_total && index < platform_test_sleep_capacity ? sleeps[index]
                                                                                   : 0;
}

void platform_test_throw_on_exit() { platform_test_set_exit_hook(throw_exit); }

bool platform_test_add_resource(int id, int type, const void* data, size_t size) {
  test_settings();
  return resources_add(id, type, data, static_cast<uint32_t>(size));
}

void platform_test_set_driver(const PlatformDriver& driver) { test_settings().driver = driver; }

void platform_test_lose_surfaces() { surfaces_lose_all(); }

PlatformCounters platform_test_counters() {
  // Filled by position, so the order must match the fields of PlatformCounters. Each counter is
  // read on its own, not all at one instant.
  return PlatformCounters{counters.lock_calls,
                          counters.flip_calls,
                          counters.blt_calls,
                          counters.restore_calls,
                          counters.set_display_mode_calls,
                          counters.presented_frames,
                          counters.message_boxes,
                          counters.windows_created,
                          counters.default_procedure_calls};
}

void platform_test_press_key(int virtual_key) { key_down(virtual_key, window_last(), false); }

void platform_test_release_key(int virtual_key) { key_up(virtual_key, window_last(), false); }

bool platform_test_post_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return queue_post(window, message, wParam, lParam);
}

int platform_test_queued_messages() { return queue_length(); }

void platform_test_escape_after(int n) {
  test_settings().escape_after = n;
  // With 0 the key goes down at once. No release follows, so it counts as held until
  // platform_test_release_key or a reset.
  if (n == 0) key_down(VK_ESCAPE, window_last(), false);
}
