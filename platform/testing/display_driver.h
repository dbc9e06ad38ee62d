// Test controls of the emulated display: the driver's capabilities, surface
// loss, counters, created windows, system metrics and the presented frames.
// See process.h for platform_test_reset.
#pragma once

#include "platform/posix/emulated_driver.h"
#include "platform/posix/observed.h"
#include "platform/testing/process.h"

// Takes effect for the next DirectDrawCreate and every call after.
void platform_test_set_driver(const PlatformDriver& driver);

// Every live surface is lost: Lock, Flip and Blt answer DDERR_SURFACELOST
// until Restore.
void platform_test_lose_surfaces();

// What the stand-in has counted since the last reset.
PlatformCounters platform_test_counters();

// The most recent display mode set (0 x 0 x 0 when none or restored).
PlatformMode platform_test_display_mode();

// The window created last (all zero before the first).
PlatformWindow platform_test_last_window();

// System metrics GetSystemMetrics reports (SM_CXSCREEN, SM_CYSCREEN,
// SM_CXDLGFRAME, SM_CYDLGFRAME, SM_CYCAPTION, SM_CXFRAME, SM_CYFRAME).
// Defaults 1024 x 768, dialog frame 3, caption 19, sizing frame 4; a window
// of style s has the frame AdjustWindowRect adds for s: sizing frame with
// WS_THICKFRAME, else dialog frame with WS_DLGFRAME, else 1 with WS_BORDER,
// and the caption above the client area with WS_CAPTION.
void platform_test_set_metric(int index, int value);

// The last presented picture read back (see PlatformFrame). In windowed
// mode it is the part of the screen the blit wrote.
PlatformFrame platform_test_last_frame();
