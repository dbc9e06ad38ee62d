// The stand-in's video back ends: the real screen behind the emulated
// windows, DirectDraw and message box. Each back end is one table of
// operations; video/choice.cpp holds the list of them and picks the one in
// use. A new back end is a file that defines its table and one line in that
// list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/emulated_driver.h"
#include "platform/win32.h"

// A back end's own record of one window, opaque to the rest of the stand-in.
struct VideoWindow;

struct VideoBackend {
  const char* name;  // the QUINTAVELL_VIDEO value
  // Starts the back end at first use; false when it cannot run (no display).
  bool (*start)();
  // The window of the program's window with this client area, or null when
  // the back end cannot make one. *made is false for a back end that shows
  // no windows at all (headless): then the window lives without one.
  VideoWindow* (*create_window)(const char* title, int x, int y, int width, int height,
                                bool visible, bool borderless, bool* made);
  void (*destroy_window)(VideoWindow* window);
  void (*show_window)(VideoWindow* window, bool shown);
  void (*set_fullscreen)(VideoWindow* window, bool fullscreen);
  // The client area's screen position and size.
  void (*client_rect)(VideoWindow* window, int* x, int* y, int* width, int* height);
  void (*show_cursor)(bool shown);
  // IDYES, IDNO or IDOK; the default button's answer when no box can be shown.
  int (*message_box)(const char* text, const char* caption, UINT type);
  // Shows width x height pixels of the format, lines pitch bytes apart, at
  // x, y of the window's client area; full screen: scaled with aspect kept.
  void (*present)(VideoWindow* window, const uint8_t* pixels, int pitch, int x, int y, int width,
                  int height, PlatformFormat format, bool fullscreen);
  // False when the back end has no desktop of its own (the system metrics answer then).
  bool (*desktop_size)(int* width, int* height);
  // The back end's events into the message queue and key state.
  void (*pump_events)();
  void (*quit)();
};

// The back end in use: the one QUINTAVELL_VIDEO names (sdl when unset or
// unknown) until video_choose names another.
const VideoBackend& video();
// False when no back end has that name.
bool video_choose(const char* name);
// Whether a back end has that name (QUINTAVELL_VIDEO is checked against it),
// and the names of them all, as "sdl or headless".
bool video_named(const char* name);
std::string video_names();

// Whether a message box of this type asks Yes or No (else it only says OK).
bool video_asks_yes_no(UINT type);
// The answer of a message box nobody could see: its default button.
int video_default_answer(UINT type);
