// Showing one Frame, and the display window's messages.
#include <cstddef>

#include "display/display.h"

namespace {

// The window's own ending: only when the program allows it.
void end_from_window() {
  if (display_state.quit_allowed == 0) return;
  display_close();
  ExitProcess(0);
}

LRESULT on_paint(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  display_present_windowed();
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT on_close(HWND, UINT, WPARAM, LPARAM) {
  end_from_window();
  return 0;
}

// Escape is the close request; every other key is swallowed.
LRESULT on_key_down(HWND, UINT, WPARAM wparam, LPARAM) {
  if (LOBYTE(wparam) == VK_ESCAPE) end_from_window();
  return 0;
}

LRESULT on_activate_app(HWND, UINT, WPARAM wparam, LPARAM) {
  display_state.active = wparam != 0 ? 1 : 0;
  return 0;
}

// Screen savers and monitor power-off are refused; the low four bits of the
// command are the system's own and do not count.
LRESULT on_system_command(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const WPARAM command = wparam & ~static_cast<WPARAM>(0xF);
  if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT on_mouse(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT on_power_broadcast(HWND, UINT, WPARAM, LPARAM) { return BROADCAST_QUERY_DENY; }

struct MessageHandler {
  UINT message;
  LRESULT (*handle)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

// Every message the window treats itself; all others get default processing.
constexpr MessageHandler message_handlers[] = {
    {WM_PAINT, on_paint},
    {WM_CLOSE, on_close},
    {WM_KEYDOWN, on_key_down},
    {WM_ACTIVATEAPP, on_activate_app},
    {WM_SYSCOMMAND, on_system_command},
    {WM_MOUSEMOVE, on_mouse},
    {WM_LBUTTONDOWN, on_mouse},
    {WM_LBUTTONUP, on_mouse},
    {WM_RBUTTONDOWN, on_mouse},
    {WM_RBUTTONUP, on_mouse},
    {WM_MOUSEWHEEL, on_mouse},
    {WM_POWERBROADCAST, on_power_broadcast},
};

}  // namespace

LRESULT CALLBACK display_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const MessageHandler& handler : message_handlers) {
    if (handler.message == message) return handler.handle(window, message, wparam, lparam);
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void display_present_windowed() {
  const DisplayState& state = display_state;
  // Full screen has no offscreen surface: nothing to copy from.
  if (state.primary == nullptr || state.offscreen == nullptr) return;
  RECT source = {0, 0, state.width, state.height};
  RECT target;
  GetClientRect(state.window, &target);
  POINT origin = {0, 0};
  ClientToScreen(state.window, &origin);
  target.left += origin.x;
  target.right += origin.x;
  target.top += origin.y;
  target.bottom += origin.y;
  // A client area of another size stretches the picture; the clipper keeps it to the window.
  state.primary->Blt(&target, state.offscreen, &source, DDBLT_WAIT, nullptr);
}

int32_t display_update(const uint32_t* frame) {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

  DisplayState& state = display_state;
  if (state.active != 0) {
    // Every frame rewrites the whole draw surface, so a restored surface needs nothing more.
    state.primary->Restore();
    if (state.windowed == 1) state.offscreen->Restore();

    DDSURFACEDESC surface{};
    surface.dwSize = sizeof surface;
    if (FAILED(state.draw_surface->Lock(nullptr, &surface, DDLOCK_WAIT, nullptr))) return 0;
    auto* line = static_cast<std::byte*>(surface.lpSurface);
    for (int32_t y = 0; y < state.height; ++y) {
      state.converter(frame + static_cast<ptrdiff_t>(y) * state.width,
                      line + static_cast<ptrdiff_t>(y) * surface.lPitch, state.width);
    }
    state.draw_surface->Unlock(surface.lpSurface);

    if (state.windowed != 0) {
      display_present_windowed();
    } else {
      state.primary->Flip(nullptr, DDFLIP_WAIT);
    }
    Sleep(0);
  }
  if (state.windowed == 1) Sleep(1);
  return 1;
}
