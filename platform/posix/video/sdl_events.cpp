// The SDL back end's events as window messages: keys, close requests,
// focus, exposure and the mouse, queued to the window they happened on.
#include "platform/posix/sdl_library.h"

#include <iterator>

#include "platform/posix/video/sdl.h"

using namespace stand_in;

namespace {

// Drains SDL's event queue and turns each event the program can understand into a Windows message.
// sdl_pump_events polls, on_event sorts by type, and window events go on to on_window_event. Keys
// pass through key_down and key_up, which also keep the key state, while the rest are posted
// directly. Events of other kinds are dropped.
struct KeyName {
  SDL_Keycode key;
  int virtual_key;
};
// Left and right Shift, Ctrl and Alt each fold into one virtual key, so the program cannot tell
// the sides apart.
const KeyName named_keys[] = {
    {SDLK_ESCAPE, VK_ESCAPE},  {SDLK_RETURN, VK_RETURN}, {SDLK_SPACE, VK_SPACE},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB},       {SDLK_PAUSE, VK_PAUSE},
    {SDLK_LEFT, VK_LEFT},      {SDLK_UP, VK_UP},         {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},      {SDLK_PAGEUP, VK_PRIOR},  {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_HOME, VK_HOME},      {SDLK_END, VK_END},       {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},  {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},  {SDLK_RCTRL, VK_CONTROL}, {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
};

// 0 for keys the program has no name for.
int virtual_key_of(SDL_Keycode key) {
  // SDL's letter codes are lower-case ASCII, so SDLK_c becomes 'A' + 2 = 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);  // letters: upper-case ASCII
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);  // digits: ASCII
  // Both ranges run without gaps: F10 is VK_F1 + 9.
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  for (const KeyName& name : named_keys)
    if (name.key == key) return name.virtual_key;
  return 0;
}

HWND window_of_event(uint32_t sdl_window_id) {
  HWND window = window_of_video(sdl_video_window_of(sdl_window_id));
  // An event whose SDL window is unknown goes to the window created last, so that it is not lost.
  return window ? window : window_last();
}

void on_window_event(const SDL_WindowEvent& event) {
  HWND window = window_of_event(event.windowID);
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:  // the close box: a system command, as on Windows
      queue_post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      queue_post(window, WM_ACTIVATEAPP, 1, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // An exclusive screen left for another application loses its surfaces.
      if (VideoWindow* video = window_video(window); video && sdl_video_is_fullscreen(video))
        surfaces_lose_all();
      // Posted after the surfaces are lost, so the program already finds them lost when it handles
      // this message.
      queue_post(window, WM_ACTIVATEAPP, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      queue_post(window, WM_PAINT, 0, 0);
      break;
  }
}

void on_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int key = virtual_key_of(event.key.keysym.sym);
      // A key without a virtual key changes no key state and sends no message.
      if (!key) return;
      bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      HWND window = window_of_event(event.key.windowID);
      if (event.type == SDL_KEYDOWN)
        key_down(key, window, alt);
      else
        key_up(key, window, alt);
      return;
    }
    case SDL_WINDOWEVENT:
      on_window_event(event.window);
      return;
    case SDL_QUIT:
      // SDL_QUIT names no window, so the one created last is asked to close.
      queue_post(window_last(), WM_CLOSE, 0, 0);
      return;
    case SDL_MOUSEMOTION:
      queue_post(window_of_event(event.motion.windowID), WM_MOUSEMOVE, 0,
                 MAKELPARAM(event.motion.x, event.motion.y));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      UINT message =
          event.button.button == SDL_BUTTON_LEFT     ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
          : event.button.button == SDL_BUTTON_RIGHT  ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
          : event.button.button == SDL_BUTTON_MIDDLE ? (down ? WM_MBUTTONDOWN : WM_MBUTTONUP)
                                                     : 0;
      // Buttons other than left, right and middle leave message at 0 and are ignored.
      if (message)
        queue_post(window_of_event(event.button.windowID), message, 0,
                   MAKELPARAM(event.button.x, event.button.y));
      return;
    }
    // One notch towards the user is y = -1, giving -120; the high word then holds 0xFF88, which
    // reads as -120 again when taken as a signed 16-bit value. The pointer position is not passed
    // on.
    case SDL_MOUSEWHEEL:
      // The high word of wParam: the distance in WHEEL_DELTA steps per notch.
      queue_post(window_of_event(event.wheel.windowID), WM_MOUSEWHEEL,
                 MAKEWPARAM(0, event.wheel.y * WHEEL_DELTA), 0);
      return;
  }
}

}  // namespace

void sdl_pump_events() {
  // Pumping never starts the video itself: before a successful start, or after quit, there is
  // nothing to poll.
  if (!sdl_video_running()) return;
  SDL_Event event;
  while (sdl().PollEvent(&event)) on_event(event);
}
