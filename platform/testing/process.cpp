// The test controls of process.h, and the rule that any control which sets
// the driver, the ticks, resources or the escape makes the run a test run.
#include "platform/testing/process.h"

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"
#include "platform/testing/test_run.h"

using namespace stand_in;

namespace {

void throw_exit(UINT status) { throw PlatformExit{status}; }

}  // namespace

StandInSettings& test_run_settings() {
  video_choose("headless");
  StandInSettings& settings = stand_in_settings();
  // Set on every call, so the presented pictures stay readable whichever control came first.
  settings.keep_presented = true;
  return settings;
}

void platform_test_reset() {
  StandInSettings& settings = test_run_settings();
  settings.driver = PlatformDriver{};
  // Negative means never; 0 would stand for an Escape at once.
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
  counters_clear();
  sleeps_clear();
  ticks_set(0, false);
  platform_test_set_exit_hook(nullptr);
}

void platform_test_set_ticks(DWORD ticks, bool frozen) {
  // Called for its effect alone: the returned settings are not needed, but the run must become a
  // test run.
  test_run_settings();
  ticks_set(ticks, frozen);
}

int platform_test_sleep_count() { return sleep_count(); }

DWORD platform_test_sleep_duration(int index) { return sleep_duration(index); }

void platform_test_set_exit_hook(PlatformExitHook hook) { exit_hook_set(hook); }

void platform_test_throw_on_exit() { platform_test_set_exit_hook(throw_exit); }

void platform_test_fail_next_heap_create() { heap_fail_next_create(); }

bool platform_test_add_resource(int id, int type, const void* data, size_t size) {
  test_run_settings();
  return resources_add(id, type, data, static_cast<uint32_t>(size));
}
