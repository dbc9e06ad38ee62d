// The stand-in's counters and its record of Sleep calls.
#include <array>
#include <mutex>

#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

StandInCounters counters;

std::mutex sleep_lock;  // Sleep is called from any thread
std::array<DWORD, stand_in_sleep_capacity> sleeps;
int sleep_total = 0;

}  // namespace

StandInCounters& stand_in::stand_in_counters() { return counters; }

void stand_in::counters_clear() {
// Expanded for each name in the list, so a counter added there is cleared here too.
#define CLEAR_COUNTER(name) counters.name = 0;
  STAND_IN_COUNTERS(CLEAR_COUNTER)
#undef CLEAR_COUNTER
}

void stand_in::sleep_record(DWORD milliseconds) {
  std::lock_guard<std::mutex> hold(sleep_lock);
  // Call 257 and later are counted but their durations dropped.
  if (sleep_total < stand_in_sleep_capacity) sleeps[sleep_total] = milliseconds;
  ++sleep_total;
}

int stand_in::sleep_count() {
  std::lock_guard<std::mutex> hold(sleep_lock);
  return sleep_total;
}

DWORD stand_in::sleep_duration(int index) {
  std::lock_guard<std::mutex> hold(sleep_lock);
  // An index without a kept duration gives 0, the same as a recorded Sleep(0); sleep_count tells
  // them apart below the capacity.
  return index >= 0 && index < sleep_total && index < stand_in_sleep_capacity ? sleeps[index] : 0;
}

void stand_in::sleeps_clear() {
  std::lock_guard<std::mutex> hold(sleep_lock);
  // Old durations stay in the array but are out of reach until overwritten.
  sleep_total = 0;
}
