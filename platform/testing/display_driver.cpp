// The test controls of display_driver.h.
#include "platform/testing/display_driver.h"

#include "platform/posix/stand_in.h"
#include "platform/testing/test_run.h"

using namespace stand_in;

void platform_test_set_driver(const PlatformDriver& driver) { test_run_settings().driver = driver; }

void platform_test_lose_surfaces() { surfaces_lose_all(); }

PlatformCounters platform_test_counters() {
  const StandInCounters& counters = stand_in_counters();
  PlatformCounters copy{};
// Expanded once for each name in STAND_IN_COUNTERS, so a counter added to that list must also be a
// field of PlatformCounters.
#define COPY_COUNTER(name) copy.name = counters.name;
  STAND_IN_COUNTERS(COPY_COUNTER)
#undef COPY_COUNTER
  return copy;
}

PlatformMode platform_test_display_mode() { return display_mode(); }

PlatformWindow platform_test_last_window() { return window_last_description(); }

void platform_test_set_metric(int index, int value) { metric_set(index, value); }

PlatformFrame platform_test_last_frame() { return presented_last(); }
