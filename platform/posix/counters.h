// What the stand-in counts, for tests to read. The list is written once, here:
// the stand-in's own record counts with atomics (any thread may count), and
// the test controls hand out a copy of plain numbers made from the same list.
#pragma once

#define STAND_IN_COUNTERS(counter)                                                  \
  counter(lock_calls) counter(flip_calls) counter(blt_calls) counter(restore_calls) \
      counter(set_display_mode_calls)                                               \
      counter(presented_frames) /* flips, and blits onto the primary when windowed */ \
      counter(message_boxes) counter(windows_created)                               \
      counter(default_procedure_calls) /* DefWindowProcA */

// The Sleep calls whose durations are kept (all are counted).
constexpr int stand_in_sleep_capacity = 256;
