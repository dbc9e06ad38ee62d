// Window classes and windows (fixed tables), their geometry from the system
// metrics, the default window procedure, the message box and the cursor.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"

using namespace stand_in;

// Emulates the Win32 window calls over two fixed tables, one of classes and one of windows, and
// hands what must be visible to the video back end. A class has to be registered before a window
// can name it; the window then stores the class's index, through which messages reach the
// program's procedure. Handles are addresses of table entries and are looked up again on entry, so
// an unknown or destroyed window is refused. Geometry comes from the back end where a window has
// one there, otherwise from the created rectangle and a table of metrics. Tests can set metrics,
// queue message box answers and clear the state between runs.
struct stand_in::WindowRecord {
  bool live;
  int window_class;
  DWORD style;
  int x, y, width, height;  // outer rectangle, as created
  bool visible;
  char title[64];
  VideoWindow* video_window;  // the back end's, or null when it shows none
};

namespace {

struct WindowClass {
  bool used;
  char name[64];
  WNDPROC procedure;
};

constexpr int class_capacity = 16;   // the program registers one
constexpr int window_capacity = 16;  // the program creates one
std::array<WindowClass, class_capacity> classes;
std::array<WindowRecord, window_capacity> windows;
// Index of the newest window, -1 before the first. Destroying the window leaves it in place, so
// users that need a living window must test the record too.
int last_created = -1;

constexpr int metric_count = 64;   // the indices served are all below 64
constexpr int metric_cymenu = 15;  // SM_CYMENU: the menu bar of AdjustWindowRect

// Metrics not named here stay 0, which GetSystemMetrics also gives for an index outside the table.
std::array<int, metric_count> default_metrics() {
  std::array<int, metric_count> values{};
  values[SM_CXSCREEN] = 1024;  // a common desktop of the intro's time
  values[SM_CYSCREEN] = 768;
  values[SM_CYCAPTION] = 19;  // the classic caption bar, its border line included
  values[SM_CXDLGFRAME] = 3;  // the classic dialog frame
  values[SM_CYDLGFRAME] = 3;
  values[SM_CXFRAME] = 4;  // the classic sizing frame
  values[SM_CYFRAME] = 4;
  values[metric_cymenu] = 19;  // one menu bar line
  return values;
}
std::array<int, metric_count> metrics = default_metrics();

constexpr int answer_capacity = 16;
std::array<int, answer_capacity> answers;
// The answers form a ring: the oldest is at answer_first and the next free slot lies answer_count
// further on, modulo the capacity.
int answer_first = 0, answer_count = 0;
PlatformMessageBox last_box;

char cursor_arrow_tag;  // LoadCursorA's arrow is the address of this
HCURSOR current_cursor = nullptr;

// The handle is the record's own address, so records must not move while their window lives.
HWND handle_of(WindowRecord& record) { return reinterpret_cast<HWND>(&record); }

// Frame thickness each side of the client area, as AdjustWindowRect adds it.
RECT frame_of(DWORD style, bool menu) {
  int cx = 0, cy = 0;
  // The order matters: WS_CAPTION contains the WS_DLGFRAME and WS_BORDER bits, so the thickest
  // frame is tested first and the thin line last.
  if (style & WS_THICKFRAME) {
    cx = metrics[SM_CXFRAME];
    cy = metrics[SM_CYFRAME];
  } else if (style & WS_DLGFRAME) {
    cx = metrics[SM_CXDLGFRAME];
    cy = metrics[SM_CYDLGFRAME];
  } else if (style & WS_BORDER) {
    cx = cy = 1;  // a thin line
  }
  // WS_CAPTION is two bits and a caption needs both. With the default metrics a captioned dialog
  // frame gives 3 left, right and bottom and 3 + 19 = 22 on top, so a 640x480 client area needs a
  // 646x505 window.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? metrics[SM_CYCAPTION] : 0;
  return RECT{cx, cy + caption + (menu ? metrics[metric_cymenu] : 0), cx, cy};
}

int class_named(LPCSTR name) {
  // An integer resource is a number in a pointer's place and must not reach strcasecmp.
  if (!name || IS_INTRESOURCE(name)) return -1;
  for (int i = 0; i < class_capacity; ++i)
    if (classes[i].used && strcasecmp(classes[i].name, name) == 0) return i;
  return -1;
}

}  // namespace

// Compares addresses without following the handle, so null or a foreign value simply finds
// nothing.
WindowRecord* stand_in::window_find(HWND window) {
  for (WindowRecord& record : windows)
    if (record.live && handle_of(record) == window) return &record;
  return nullptr;
}

WNDPROC stand_in::window_procedure(HWND window) {
  WindowRecord* record = window_find(window);
  // The stored index stays valid because classes are never removed singly, just together with the
  // windows.
  return record ? classes[record->window_class].procedure : nullptr;
}

HWND stand_in::window_last() {
  if (last_created < 0 || !windows[last_created].live) return nullptr;
  return handle_of(windows[last_created]);
}

HWND stand_in::window_of_video(VideoWindow* video_window) {
  // The null test keeps a null argument from matching a window that the back end does not show.
  for (WindowRecord& record : windows)
    if (record.live && video_window && record.video_window == video_window) return handle_of(record);
  return nullptr;
}

VideoWindow* stand_in::window_video(HWND window) {
  WindowRecord* record = window_find(window);
  return record ? record->video_window : nullptr;
}

void stand_in::windows_clear() {
  // The back end's windows go first, as clearing the table loses their pointers. No WM_DESTROY is
  // sent.
  for (WindowRecord& record : windows)
    if (record.live && record.video_window) video().destroy_window(record.video_window);
  windows = {};
  classes = {};
  last_created = -1;
  current_cursor = nullptr;
}

void stand_in::metrics_reset() { metrics = default_metrics(); }

void stand_in::metric_set(int index, int value) {
  if (index >= 0 && index < metric_count) metrics[index] = value;
}

void stand_in::message_boxes_clear() {
  answer_first = answer_count = 0;
  last_box = PlatformMessageBox{};
}

// Answers are used in the order given; one that finds the ring full is dropped. With first 14 and
// count 3, the next goes to slot 17 % 16 = 1.
void stand_in::message_box_script(int answer) {
  if (answer_count < answer_capacity)
    answers[(answer_first + answer_count++) % answer_capacity] = answer;
}

const PlatformMessageBox& stand_in::message_box_last() { return last_box; }

PlatformWindow stand_in::window_last_description() {
  PlatformWindow window{};
  // Unlike window_last, this also describes a window already destroyed, from what its record still
  // holds.
  if (last_created < 0) return window;
  const WindowRecord& record = windows[last_created];
  window.style = record.style;
  window.x = record.x;
  window.y = record.y;
  window.width = record.width;
  window.height = record.height;
  window.visible = record.visible;
  std::memcpy(window.title, record.title, sizeof window.title);
  return window;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  // A name already taken, in whatever letter case, is refused with 0, as is a full table.
  if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || class_named(lpWndClass->lpszClassName) >= 0)
    return 0;
  for (int i = 0; i < class_capacity; ++i) {
    if (classes[i].used) continue;
    classes[i].used = true;
    classes[i].procedure = lpWndClass->lpfnWndProc;
    std::snprintf(classes[i].name, sizeof classes[i].name, "%s", lpWndClass->lpszClassName);
    return static_cast<ATOM>(0xC000 + i);  // class atoms start at 0xC000
  }
  return 0;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND, HMENU, HINSTANCE, LPVOID) {
  int window_class = class_named(lpClassName);
  if (window_class < 0) return nullptr;
  for (int i = 0; i < window_capacity; ++i) {
    WindowRecord& record = windows[i];
    if (record.live) continue;
    // The record is filled before the back end is called, which takes its title and visibility
    // from it.
    record = WindowRecord{true, window_class, dwStyle, X,
                          Y,    nWidth,       nHeight, (dwStyle & WS_VISIBLE) != 0,
                          {},   nullptr};
    std::snprintf(record.title, sizeof record.title, "%s", lpWindowName ? lpWindowName : "");
    RECT frame = frame_of(dwStyle, false);
    bool made = false;
    // The back end gets the client area, not the outer rectangle. Its borderless argument is true
    // when neither WS_CAPTION bit is set.
    record.video_window = video().create_window(
        record.title, X + frame.left, Y + frame.top, nWidth - frame.left - frame.right,
        nHeight - frame.top - frame.bottom, record.visible, (dwStyle & WS_CAPTION) == 0, &made);
    // A null window is a failure just when the back end has set made; otherwise the window lives
    // on without a picture, and the slot stays taken.
    if (made && !record.video_window) {
      record.live = false;
      return nullptr;
    }
    last_created = i;
    ++stand_in_counters().windows_created;
    // Comes last, when the handle can already be found and window_last gives this window.
    queue_deliver_pending(handle_of(record));
    return handle_of(record);
  }
  return nullptr;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  WindowRecord* record = window_find(hWnd);
  if (!record) return FALSE;
  // The result is the earlier visibility, not success, so showing a hidden window returns FALSE.
  BOOL was_visible = record->visible;
  record->visible = nCmdShow != SW_HIDE;
  if (record->video_window) video().show_window(record->video_window, record->visible);
  return was_visible;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  WindowRecord* record = window_find(hWnd);
  if (!record) return FALSE;
  // The procedure runs while the record is still live, so its calls on this handle still work.
  if (WNDPROC procedure = window_procedure(hWnd)) procedure(hWnd, WM_DESTROY, 0, 0);
  if (record->video_window) video().destroy_window(record->video_window);
  record->live = false;
  record->video_window = nullptr;
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  ++stand_in_counters().default_procedure_calls;
  WNDPROC procedure = window_procedure(hWnd);
  // The procedure is called directly, not through the queue. Alt+F4 thus takes two steps if the
  // program passes WM_SYSCOMMAND back here, and WM_CLOSE itself has no default action.
  if (!procedure) return 0;
  // The low four bits of a system command are the system's own.
  if (Msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) procedure(hWnd, WM_CLOSE, 0, 0);
  // Alt+F4 (bit 29 of lParam: Alt held) is the close command.
  if (Msg == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & (LPARAM{1} << 29)))
    procedure(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  ++stand_in_counters().message_boxes;
  // The box is recorded before the answer is chosen, so message_box_last also reports scripted
  // ones.
  last_box.text = lpText ? lpText : "";
  last_box.caption = lpCaption ? lpCaption : "Error";  // the system's caption when none is given
  last_box.type = uType;
  last_box.owner_null = hWnd == nullptr;
  if (answer_count > 0) {
    int answer = answers[answer_first];
    answer_first = (answer_first + 1) % answer_capacity;
    --answer_count;
    return answer;
  }
  return video().message_box(last_box.text.c_str(), last_box.caption.c_str(), uType);
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR previous = current_cursor;
  current_cursor = hCursor;
  // A null cursor hides the pointer.
  video().show_cursor(hCursor != nullptr);
  return previous;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (hInstance || lpCursorName != IDC_ARROW) return nullptr;
  return reinterpret_cast<HCURSOR>(&cursor_arrow_tag);
}

int WINAPI GetSystemMetrics(int nIndex) {
  if (nIndex < 0 || nIndex >= metric_count) return 0;
  int width = 0, height = 0;
  // A desktop size from the back end takes precedence over the table, including values set with
  // metric_set.
  if ((nIndex == SM_CXSCREEN || nIndex == SM_CYSCREEN) && video().desktop_size(&width, &height))
    return nIndex == SM_CXSCREEN ? width : height;
  return metrics[nIndex];
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  if (!lpRect) return FALSE;
  RECT frame = frame_of(dwStyle, bMenu != FALSE);
  lpRect->left -= frame.left;
  lpRect->top -= frame.top;
  lpRect->right += frame.right;
  lpRect->bottom += frame.bottom;
  return TRUE;
}

namespace {

// The client area's screen position and size: the video window's own, or the
// created rectangle less the frame of its style.
void client_area(const WindowRecord& record, int* x, int* y, int* width, int* height) {
  if (record.video_window) {
    video().client_rect(record.video_window, x, y, width, height);
    return;
  }
  // Windows are created without counting a menu bar, so none is subtracted here either.
  RECT frame = frame_of(record.style, false);
  *x = record.x + frame.left;
  *y = record.y + frame.top;
  *width = std::max(0, record.width - frame.left - frame.right);
  *height = std::max(0, record.height - frame.top - frame.bottom);
}

}  // namespace

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  WindowRecord* record = window_find(hWnd);
  if (!record || !lpRect) return FALSE;
  int x, y, width, height;
  // The position is dropped: a client rectangle starts at 0, 0 in its own coordinates.
  client_area(*record, &x, &y, &width, &height);
  *lpRect = RECT{0, 0, width, height};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  WindowRecord* record = window_find(hWnd);
  if (!record || !lpPoint) return FALSE;
  int x, y, width, height;
  client_area(*record, &x, &y, &width, &height);
  // For a captioned dialog frame created at 100, 50 without a video window, the client area starts
  // at 103, 72, so the point 10, 10 becomes 113, 82.
  lpPoint->x += x;
  lpPoint->y += y;
  return TRUE;
}
