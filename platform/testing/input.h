// Test controls of input: keys, queued window messages and the answers of
// MessageBoxA. See process.h for platform_test_reset.
#pragma once

#include "platform/posix/observed.h"
#include "platform/testing/process.h"

// The key goes down (GetAsyncKeyState: bit 15, and bit 0 until the next poll
// of that key) and a WM_KEYDOWN for it is queued to the window created last.
void platform_test_press_key(int virtual_key);
// The key goes up (bit 0 stays set when not yet polled) and a WM_KEYUP is queued.
void platform_test_release_key(int virtual_key);

// Queues a message, as PostMessageA does; false when the queue (256
// messages) is full. A mouse move or paint for a window that already has one
// waiting updates that one instead.
bool platform_test_post_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Messages waiting in the queue.
int platform_test_queued_messages();

// Escape is pressed after the n-th presented frame (0: at once), as
// QUINTAVELL_ESCAPE_AFTER does for whole runs; negative: never.
void platform_test_escape_after(int n);

// The next MessageBoxA calls answer these, first in first; with none
// scripted MessageBoxA answers IDYES (IDOK without MB_YESNO).
void platform_test_script_message_box(int answer);

// The last MessageBoxA call.
PlatformMessageBox platform_test_last_message_box();
