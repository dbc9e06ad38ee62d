// The stand-in's seams between its own files: settings, pixel formats,
// counters, the message queue and key state, windows, video and
// presentation. Main thread only unless a line says otherwise.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/testing/display_driver.h"
#include "platform/win32.h"

// ---- settings.cpp: the environment, read once at first use ----------------
struct StandInSettings {
  bool headless = false;  // QUINTAVELL_VIDEO=headless, or the test controls
  PlatformDriver driver;  // QUINTAVELL_MODES, or platform_test_set_driver
  int escape_after = -1;  // QUINTAVELL_ESCAPE_AFTER; negative: never
  int capture_frame = 0;  // QUINTAVELL_CAPTURE=N:FILE; 0: none
  char capture_file[512] = {};
};
StandInSettings& stand_in_settings();
// Tick count origin: GetTickCount = origin + elapsed ms (any thread).
void ticks_set(DWORD ticks, bool frozen);

// ---- pixel_formats.cpp ------------------------------------------------------
struct FormatInfo {
  const char* name;        // as QUINTAVELL_MODES lists it
  int bytes;               // per pixel
  bool rgb;                // false for the 8-bit palette format
  DWORD red, green, blue;  // masks; the palette format's 3-3-2 index for read-back
  uint32_t sdl_format;     // the SDL texture format of the same memory layout
};
const FormatInfo& format_info(PlatformFormat format);
PlatformFormat format_by_name(const char* name, int length);  // none when unknown
// One pixel: 0x00RRGGBB to the format's value and back (widening by repetition).
uint32_t format_encode(PlatformFormat format, uint32_t rgb);
uint32_t format_decode(PlatformFormat format, uint32_t value);
uint32_t pixel_load(const uint8_t* at, int bytes);
void pixel_store(uint8_t* at, int bytes, uint32_t value);
// The published description of a format.
void format_describe(PlatformFormat format, DDPIXELFORMAT* out);

// ---- counters (test_controls.cpp); any thread may count --------------------
struct StandInCounters {
  std::atomic<int> lock_calls, flip_calls, blt_calls, restore_calls, set_display_mode_calls,
      presented_frames, message_boxes, windows_created, default_procedure_calls;
};
StandInCounters& stand_in_counters();
void sleep_record(DWORD milliseconds);  // any thread

// ---- message_queue.cpp -----------------------------------------------------
bool queue_post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int queue_length();
void queue_clear();
// Key state behind GetAsyncKeyState; down/up also queue WM_KEYDOWN/WM_KEYUP
// (the WM_SYS forms with Alt held, for F10 and for Alt) to the given window.
void key_down(int virtual_key, HWND window, bool alt);
void key_up(int virtual_key, HWND window, bool alt);
void keys_clear();
// A key pressed before any window existed: its message goes to this first one.
void queue_deliver_pending(HWND window);

// ---- window_system.cpp -------------------------------------------------------
struct WindowRecord;
WindowRecord* window_find(HWND window);  // null when not a live window
WNDPROC window_procedure(HWND window);   // its class's procedure, or null
HWND window_last();                      // the live window created last, or null
void* window_sdl(HWND window);           // its SDL window, null when headless
HWND window_of_sdl(void* sdl_window);
void windows_clear();
void metrics_reset();
void message_boxes_clear();

// ---- video_sdl.cpp: the real screen; nothing here runs when headless -------
bool video_start();                             // true when headless or SDL video runs
bool video_started();                           // SDL video runs
void* video_window_of(uint32_t sdl_window_id);  // the video window of an event, or null
bool video_is_fullscreen(void* video_window);
void* video_create_window(const char* title, int x, int y, int width, int height, bool visible,
                          bool borderless);
void video_destroy_window(void* sdl_window);
void video_show_window(void* sdl_window, bool shown);
void video_set_fullscreen(void* sdl_window, bool fullscreen);
// The client area's screen position and size.
void video_client_rect(void* sdl_window, int* x, int* y, int* width, int* height);
void video_show_cursor(bool shown);
int video_message_box(const char* text, const char* caption, UINT type);  // IDYES, IDNO, IDOK
// Shows width x height pixels of the format, lines pitch bytes apart, at
// x, y of the window's client area; full screen: scaled with aspect kept.
void video_present(void* sdl_window, const uint8_t* pixels, int pitch, int x, int y, int width,
                   int height, PlatformFormat format, bool fullscreen);
void video_desktop_size(int* width, int* height);
void video_quit();

// ---- sdl_events.cpp ----------------------------------------------------------
void events_pump();  // SDL events into the message queue and key state

// ---- presentation.cpp --------------------------------------------------------
// A picture has been presented: it is kept (raw) for read-back, counted,
// captured when its number is the one asked for, and shown on the window.
void present(HWND window, const uint8_t* pixels, int pitch, int x, int y, int width, int height,
             PlatformFormat format, bool fullscreen);
void presentation_clear();

// ---- direct_draw.cpp ---------------------------------------------------------
void surfaces_lose_all();
void direct_draw_clear();
// The current screen format: the display mode's, else the desktop's.
PlatformFormat screen_format();

// ---- gdi.cpp / resources.cpp ---------------------------------------------------
void bitmaps_clear();
bool resources_add(int id, int type, const void* data, uint32_t size);
void resources_clear();
