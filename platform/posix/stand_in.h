// The stand-in's seams between its own files: settings, pixel formats,
// counters, the message queue and key state, windows, presentation, and
// what the test controls (platform/testing/) reach inside. Main thread only
// unless a line says otherwise. All of it is in namespace stand_in, apart
// from the Windows names the stand-in provides: its files say `using
// namespace stand_in;` and define these names qualified (stand_in::present).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/posix/counters.h"
#include "platform/posix/emulated_driver.h"
#include "platform/posix/observed.h"
#include "platform/win32.h"

struct VideoWindow;

namespace stand_in {

// ---- settings.cpp: the environment, read once at first use ----------------
struct StandInSettings {
  PlatformDriver driver;  // QUINTAVELL_MODES, or a test's driver
  int escape_after = -1;  // QUINTAVELL_ESCAPE_AFTER; negative: never
  int capture_frame = 0;  // QUINTAVELL_CAPTURE=N:FILE; 0: none
  char capture_file[512] = {};
  bool says_when_silent = false;  // the program says in one line when it runs without sound
  bool keep_presented = false;    // a test run: each presented picture is kept for read-back
};
// A bad value of a control ends the program here, with status 2.
StandInSettings& stand_in_settings();

// ---- run_outcome.cpp (any thread) -------------------------------------------
// An output the controls asked for (a capture, the wav: device's file) could
// not be written: the output says so in one line, and the run ends with
// status 1 instead of 0.
void output_failed();
// The status a program ends with, from the one it asked for: 1 instead of 0
// after a failed output or when the frame to capture was never presented
// (said in one line here).
UINT run_exit_status(UINT status);

// ---- kernel.cpp (any thread) -----------------------------------------------
// Tick count origin: GetTickCount = origin + elapsed ms, the milliseconds
// counted from now or from the first GetTickCount after this.
void ticks_set(DWORD ticks, bool frozen, bool from_first_read = false);
// ExitProcess calls the hook, which must not return, instead of ending the
// process; with no hook (null) it ends the process.
void exit_hook_set(void (*hook)(UINT status));

#if defined(__EMSCRIPTEN__)
// ---- video/web.cpp -----------------------------------------------------------
// On the browser's main thread a Sleep gives the browser its turn (after a
// presented picture, until the browser has shown it): true. On other
// threads false, and they sleep as on the desktop.
bool web_sleep_on_browser_thread(DWORD milliseconds);
#endif

// ---- pixel_formats.cpp ------------------------------------------------------
struct FormatInfo {
  const char* name;        // as QUINTAVELL_MODES lists it
  int bytes;               // per pixel
  bool rgb;                // false for the 8-bit palette format
  DWORD red, green, blue;  // masks; the palette format's 3-3-2 index for read-back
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

// ---- counters.cpp (any thread) --------------------------------------------------
struct StandInCounters {
#define STAND_IN_COUNTER(name) std::atomic<int> name;
  STAND_IN_COUNTERS(STAND_IN_COUNTER)
#undef STAND_IN_COUNTER
};
StandInCounters& stand_in_counters();
void counters_clear();
// The record of Sleep calls: every call is counted, and the durations (in ms)
// of the first stand_in_sleep_capacity calls are kept.
void sleep_record(DWORD milliseconds);
int sleep_count();
DWORD sleep_duration(int index);  // 0 past the kept ones
void sleeps_clear();

// ---- win32/wave_out.cpp -------------------------------------------------------
// Whether a QUINTAVELL_AUDIO value names a sound device; *file is the file
// that device writes (after "wav:"), null for a device without one.
bool wave_out_names_device(const char* setting, const char** file);
// The values that name one, as "sdl, null, wav:FILE or none".
std::string wave_out_names();

// ---- win32/message_queue.cpp -----------------------------------------------------
bool queue_post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int queue_length();
void queue_clear();
// Key state behind GetAsyncKeyState; down/up also queue WM_KEYDOWN/WM_KEYUP
// (the WM_SYS forms with Alt held, for F10 and for Alt) to the given window.
void key_down(int virtual_key, HWND window, bool alt);
void key_up(int virtual_key, HWND window, bool alt);
void keys_clear();
// Hands the first window the message of a key that was pressed before any
// window existed.
void queue_deliver_pending(HWND window);

// ---- win32/window_system.cpp -------------------------------------------------------
struct WindowRecord;
WindowRecord* window_find(HWND window);  // null when not a live window
WNDPROC window_procedure(HWND window);   // its class's procedure, or null
HWND window_last();                      // the live window created last, or null
VideoWindow* window_video(HWND window);  // its video window, null when it has none
HWND window_of_video(VideoWindow* video_window);
void windows_clear();
// The window created last, as created (all zero before the first).
PlatformWindow window_last_description();
void metric_set(int index, int value);
void metrics_reset();
// MessageBoxA answers these first, first in first out.
void message_box_script(int answer);
const PlatformMessageBox& message_box_last();
void message_boxes_clear();

// ---- presentation.cpp --------------------------------------------------------
// A picture has been presented: it is kept (raw) for read-back, counted,
// captured when its number is the one asked for, and shown on the window.
void present(HWND window, const uint8_t* pixels, int pitch, int x, int y, int width, int height,
             PlatformFormat format, bool fullscreen);
// The last presented picture, read back (empty before the first).
PlatformFrame presented_last();
void presentation_clear();

// ---- win32/direct_draw.cpp ---------------------------------------------------------
void surfaces_lose_all();
void direct_draw_clear();
// The current screen format: the display mode's, else the desktop's.
PlatformFormat screen_format();
// The display mode set last (0 x 0 x 0 when none or restored).
PlatformMode display_mode();

// ---- win32/gdi.cpp, win32/resources.cpp, win32/heap_and_files.cpp, win32/threads.cpp ----
void bitmaps_clear();
bool resources_add(int id, int type, const void* data, uint32_t size);
void resources_clear();
void heap_fail_next_create();       // any thread
int threads_running();               // any thread
void threads_fail_next_create();     // any thread
int threads_last_priority();         // any thread

}  // namespace stand_in
