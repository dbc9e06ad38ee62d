// The one message queue (posted messages, first in first out) and the key
// state behind GetAsyncKeyState.
#include <array>
#include <atomic>

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"

using namespace stand_in;

namespace {

constexpr int queue_capacity = 256;  // far more than a frame's worth of events
std::array<MSG, queue_capacity> queue;
int queue_first = 0;  // index of the oldest message
int queue_count = 0;

// Per virtual key: bit 1 down now, bit 0 pressed since the last poll.
constexpr uint8_t key_is_down = 2;
constexpr uint8_t key_was_pressed = 1;
std::array<std::atomic<uint8_t>, 256> key_state{};

// A key pressed before any window exists; its message goes to the first one.
int pending_key = 0;

MSG& queued(int n) { return queue[(queue_first + n) % queue_capacity]; }

bool matches(const MSG& msg, HWND window, UINT first, UINT last) {
  bool any_message = first == 0 && last == 0;
  return (!window || msg.hwnd == window) &&
         (any_message || (msg.message >= first && msg.message <= last));
}

}  // namespace

bool stand_in::queue_post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // At most one mouse move and one paint wait per window, as on Windows: a
  // later one updates the waiting one, so a moving mouse cannot fill the queue.
  if (message == WM_MOUSEMOVE || message == WM_PAINT) {
    for (int n = 0; n < queue_count; ++n) {
      MSG& waiting = queued(n);
      if (waiting.hwnd != window || waiting.message != message) continue;
      waiting.wParam = wParam;
      waiting.lParam = lParam;
      return true;
    }
  }
  if (queue_count == queue_capacity) return false;
  queued(queue_count++) = MSG{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
  return true;
}

int stand_in::queue_length() { return queue_count; }

void stand_in::queue_clear() {
  queue_first = queue_count = 0;
  pending_key = 0;
}

void stand_in::queue_deliver_pending(HWND window) {
  if (pending_key) queue_post(window, WM_KEYDOWN, pending_key, 1);
  pending_key = 0;
}

// Keys with Alt held, F10 and Alt itself are system keys (WM_SYSKEYDOWN).
bool is_system_key(int virtual_key, bool alt) {
  return alt || virtual_key == VK_F10 || virtual_key == VK_MENU;
}

void stand_in::key_down(int virtual_key, HWND window, bool alt) {
  if (virtual_key < 0 || virtual_key > 255) return;
  uint8_t before = key_state[virtual_key].fetch_or(key_is_down | key_was_pressed);
  // lParam: repeat count 1; bit 29 Alt held; bit 30 the key was already down.
  LPARAM flags = 1 | (alt ? LPARAM{1} << 29 : 0) | ((before & key_is_down) ? LPARAM{1} << 30 : 0);
  if (window)
    queue_post(window, is_system_key(virtual_key, alt) ? WM_SYSKEYDOWN : WM_KEYDOWN, virtual_key,
               flags);
  else
    pending_key = virtual_key;
}

void stand_in::key_up(int virtual_key, HWND window, bool alt) {
  if (virtual_key < 0 || virtual_key > 255) return;
  key_state[virtual_key].fetch_and(static_cast<uint8_t>(~key_is_down));
  // lParam: repeat count 1, bit 29 Alt held, previous state down (bit 30), going up (bit 31).
  LPARAM flags = 0xC0000001 | (alt ? LPARAM{1} << 29 : 0);
  if (window)
    queue_post(window, is_system_key(virtual_key, alt) ? WM_SYSKEYUP : WM_KEYUP, virtual_key,
               flags);
}

void stand_in::keys_clear() {
  for (auto& key : key_state) key = 0;
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  stand_in_settings();  // QUINTAVELL_ESCAPE_AFTER=0 holds Escape down from the start
  video().pump_events();
  if (vKey < 0 || vKey > 255) return 0;
  uint8_t state = key_state[vKey].fetch_and(static_cast<uint8_t>(~key_was_pressed));
  uint16_t result = ((state & key_is_down) ? 0x8000 : 0) | ((state & key_was_pressed) ? 1 : 0);
  return static_cast<SHORT>(result);
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  video().pump_events();
  if (!lpMsg) return FALSE;
  for (int n = 0; n < queue_count; ++n) {
    if (!matches(queued(n), hWnd, wMsgFilterMin, wMsgFilterMax)) continue;
    *lpMsg = queued(n);
    if (wRemoveMsg & PM_REMOVE) {
      for (int later = n; later + 1 < queue_count; ++later) queued(later) = queued(later + 1);
      --queue_count;
    }
    return TRUE;
  }
  return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  WNDPROC procedure = window_procedure(lpMsg->hwnd);
  return procedure ? procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !window_find(hWnd)) return FALSE;
  return queue_post(hWnd, Msg, wParam, lParam);
}
