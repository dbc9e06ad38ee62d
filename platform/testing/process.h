// Test controls of the stand-in: the process side (reset, tick count, sleeps,
// ending the process, extra resources). Together with display_driver.h and
// input.h this is one interface for tests; all of it is main-thread only
// except the sleep record, which any thread may add to.
//
// platform_test_reset, and every control that sets the driver, the ticks,
// resources or the escape, picks the headless video (no window, pictures
// kept in memory), whatever QUINTAVELL_VIDEO says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/posix/counters.h"
#include "platform/win32.h"

// Everything back to its start: headless video; the default driver (see
// display_driver.h); no DirectDraw object, window or bitmap kept; counters,
// sleep record, message queue, key state and scripted answers cleared;
// default system metrics; tick count running from 0; ExitProcess ends the process;
// no extra resources. The environment's escape and capture settings are off.
void platform_test_reset();

// GetTickCount returns ticks now, then counts on in real time (or stays at
// ticks when frozen).
void platform_test_set_ticks(DWORD ticks, bool frozen);

// Every Sleep call is recorded (its duration in ms), whichever thread made it.
// The record keeps the first platform_test_sleep_capacity durations and counts all.
constexpr int platform_test_sleep_capacity = stand_in_sleep_capacity;
int platform_test_sleep_count();
DWORD platform_test_sleep_duration(int index);  // 0 past the recorded ones

// ExitProcess calls the hook (it must not return: throw or longjmp) instead of
// ending the process; null restores the default.
typedef void (*PlatformExitHook)(UINT status);
void platform_test_set_exit_hook(PlatformExitHook hook);

// Thrown by the ready-made hook that platform_test_throw_on_exit installs.
struct PlatformExit {
  UINT status;
};
void platform_test_throw_on_exit();

// The next HeapCreate fails (once), as when the system has no memory to give.
void platform_test_fail_next_heap_create();

// An extra resource, found before the embedded ones; the bytes stay the
// caller's and must outlive their use. type is 2 (bitmap) or 10 (raw data).
// At most 16 extra resources; returns false when full.
bool platform_test_add_resource(int id, int type, const void* data, size_t size);
