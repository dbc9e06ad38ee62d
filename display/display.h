// The display: a full-screen or windowed DirectDraw screen that shows the
// 32-bit Frame, converted line by line into the screen's pixel format.
#pragma once

#include <cstdint>

#include "display/converters.h"
#include "platform/win32.h"

// The published record is 108 bytes wherever pointers are 32 bits.
static_assert(sizeof(void*) != 4 || sizeof(DDSURFACEDESC) == 108);

// Everything the display holds, for the program's lifetime; main thread only.
struct DisplayState {
  HMODULE library = nullptr;  // "ddraw.dll" once loaded
  IDirectDraw* ddraw = nullptr;
  IDirectDrawSurface* primary = nullptr;       // full screen: front of the flipping chain
  IDirectDrawSurface* draw_surface = nullptr;  // first back buffer, or offscreen
  IDirectDrawSurface* offscreen = nullptr;     // windowed only: width x height
  IDirectDrawClipper* clipper = nullptr;       // windowed only: keeps blits to the window
  HWND window = nullptr;
  int32_t width = 0;  // the Frame's size
  int32_t height = 0;
  int32_t windowed = 1;               // 1 windowed, 0 full screen
  int32_t active = 1;                 // 0 while another application is active
  uint8_t ask_mode = 0;               // 1: ask "full screen?" in display_open
  const char* prompt_text = nullptr;  // the caller keeps it alive
  uint8_t borderless = 0;             // windowed without caption and frame
  uint8_t quit_allowed = 1;           // Escape and close end the program
  LineConverter converter = nullptr;
};

extern DisplayState display_state;

// Where and how the windowed set-up creates its window.
struct WindowGeometry {
  DWORD style;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Options, before display_open. An empty prompt asks "Fullscreen Mode ?";
// windowed counts only when not asking (the answer decides then).
void display_configure(int32_t ask, const char* prompt, int32_t windowed, int32_t borderless);
void display_allow_quit(int32_t flag);

// 1 when the display is ready for display_update, 0 at the first failing step
// (silently; what was created stays in display_state).
int32_t display_open(const char* title, int32_t width, int32_t height);
void display_close();
WindowGeometry display_window_geometry(int32_t width, int32_t height, uint8_t borderless);

// Shows one width x height Frame: handles at most one pending window message,
// then converts and presents unless inactive. 0 when the lock was refused.
int32_t display_update(const uint32_t* frame);
void display_present_windowed();
LRESULT CALLBACK display_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
