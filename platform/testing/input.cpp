// The test controls of input.h.
#include "platform/testing/input.h"

#include "platform/posix/stand_in.h"
#include "platform/testing/test_run.h"

using namespace stand_in;

void platform_test_press_key(int virtual_key) { key_down(virtual_key, window_last(), false); }

void platform_test_release_key(int virtual_key) { key_up(virtual_key, window_last(), false); }

bool platform_test_post_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return queue_post(window, message, wParam, lParam);
}

int platform_test_queued_messages() { return queue_length(); }

void platform_test_escape_after(int n) {
  test_run_settings().escape_after = n;
  // With 0 there is no frame to wait for, so the key goes down within this call.
  if (n == 0) key_down(VK_ESCAPE, window_last(), false);
}

void platform_test_script_message_box(int answer) { message_box_script(answer); }

PlatformMessageBox platform_test_last_message_box() { return message_box_last(); }
