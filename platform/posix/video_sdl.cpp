// The real screen over SDL: one SDL window (with a renderer and a texture in
// the presented surface's own format) per window of the program. Started at
// first use; nothing here runs when the video is headless.
#include <SDL.h>

#include <cstdio>

#include "platform/posix/stand_in.h"

namespace {

// Puts the program's windows on screen through SDL. Each handle given out is a heap record tying
// an SDL window to its renderer and texture, and the other functions cast it back unchecked.
// Creating a window or setting the cursor starts SDL on demand, and one state variable remembers
// the outcome until the quit call. Presenting uploads the caller's pixels to the texture, clears
// the target, copies the picture and flips.
struct VideoWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;  // remade only when the picture's size or format changes
  int texture_width, texture_height;
  Uint32 texture_format;
};

// A failed start is remembered too, so SDL is tried once and later calls fail quickly until
// video_quit resets the state.
enum VideoState { video_not_started, video_running, video_failed };
VideoState state = video_not_started;

const char* const window_data_key = "quintavell";  // SDL window -> VideoWindow

}  // namespace

bool video_start() {
  if (stand_in_settings().headless) return true;
  if (state == video_not_started) {
    // Set before the initialisation, when SDL decides whether to install its handlers; with them,
    // Ctrl-C would only become a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C keeps ending the program
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      state = video_running;
    } else {
      state = video_failed;
      std::fprintf(stderr, "quintavell: no video (%s)\n", SDL_GetError());
    }
  }
  return state == video_running;
}

// Stays false after a headless video_start, which reports success without changing the state.
bool video_started() { return state == video_running; }

void* video_create_window(const char* title, int x, int y, int width, int height, bool visible,
                          bool borderless) {
  if (!video_start()) return nullptr;
  Uint32 flags =
      (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | (borderless ? SDL_WINDOW_BORDERLESS : 0);
  // An empty client area still gets a window: 0 x 0 is created as 1 x 1.
  SDL_Window* window =
      SDL_CreateWindow(title, x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
  if (!window) return nullptr;
  // Presenting waits for the display, as a flip with DDFLIP_WAIT does.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  // The software fallback does not ask for vsync, so presenting through it may return without
  // waiting for the display.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  // The null texture makes the first video_present create one of the right size and format.
  VideoWindow* video = new VideoWindow{window, renderer, nullptr, 0, 0, 0};
  SDL_SetWindowData(window, window_data_key, video);
  return video;
}

// Maps the window id carried by SDL events back to the handle; null when SDL no longer knows the
// id.
void* video_window_of(uint32_t sdl_window_id) {
  SDL_Window* window = SDL_GetWindowFromID(sdl_window_id);
  return window ? SDL_GetWindowData(window, window_data_key) : nullptr;
}

bool video_is_fullscreen(void* handle) {
  // The desktop full-screen flag includes this bit, so the mode set by video_set_fullscreen is
  // recognised.
  return SDL_GetWindowFlags(static_cast<VideoWindow*>(handle)->window) & SDL_WINDOW_FULLSCREEN;
}

void video_destroy_window(void* handle) {
  VideoWindow* video = static_cast<VideoWindow*>(handle);
  // The texture belongs to the renderer and the renderer to the window, hence this order. The
  // handle dangles afterwards.
  if (video->texture) SDL_DestroyTexture(video->texture);
  SDL_DestroyRenderer(video->renderer);
  SDL_DestroyWindow(video->window);
  delete video;
}

void video_show_window(void* handle, bool shown) {
  VideoWindow* video = static_cast<VideoWindow*>(handle);
  if (shown)
    SDL_ShowWindow(video->window);
  else
    SDL_HideWindow(video->window);
}

void video_set_fullscreen(void* handle, bool fullscreen) {
  VideoWindow* video = static_cast<VideoWindow*>(handle);
  // Desktop full screen keeps the display's mode; video_present does the scaling.
  SDL_SetWindowFullscreen(video->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (fullscreen) {
    SDL_ShowWindow(video->window);
    SDL_RaiseWindow(video->window);
  }
}

void video_client_rect(void* handle, int* x, int* y, int* width, int* height) {
  VideoWindow* video = static_cast<VideoWindow*>(handle);
  // SDL leaves the title bar and borders out of both values, so they already describe the client
  // area.
  SDL_GetWindowPosition(video->window, x, y);
  SDL_GetWindowSize(video->window, width, height);
}

void video_show_cursor(bool shown) {
  if (video_start()) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

int video_message_box(const char* text, const char* caption, UINT type) {
  bool yes_no = (type & 0xF) == MB_YESNO;  // the low four bits choose the buttons
  // The button ids are the Windows answers themselves, so SDL's result needs no translation.
  const SDL_MessageBoxButtonData yes_no_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
  };
  const SDL_MessageBoxButtonData ok_button[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
       "OK"},
  };
  SDL_MessageBoxData box{
      SDL_MESSAGEBOX_INFORMATION,          nullptr, caption, text, yes_no ? 2 : 1,
      yes_no ? yes_no_buttons : ok_button, nullptr};
  int answer = 0;
  // SDL gives -1 when the box closes without a button; that and a failure both count as the
  // default answer.
  if (SDL_ShowMessageBox(&box, &answer) != 0 || answer < 0) return yes_no ? IDYES : IDOK;
  return answer;
}

void video_present(void* handle, const uint8_t* pixels, int pitch, int x, int y, int width,
                   int height, PlatformFormat format, bool fullscreen) {
  VideoWindow* video = static_cast<VideoWindow*>(handle);
  Uint32 texture_format = format_info(format).sdl_format;
  if (!video->texture || video->texture_width != width || video->texture_height != height ||
      video->texture_format != texture_format) {
    if (video->texture) SDL_DestroyTexture(video->texture);
    video->texture = SDL_CreateTexture(video->renderer, texture_format, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
    video->texture_width = width;
    video->texture_height = height;
    video->texture_format = texture_format;
    // The null texture makes the next call try again, whatever size was just recorded.
    if (!video->texture) return;
  }
  SDL_UpdateTexture(video->texture, nullptr, pixels, pitch);
  SDL_SetRenderDrawColor(video->renderer, 0, 0, 0, 255);
  SDL_RenderClear(video->renderer);
  if (fullscreen) {
    // For example, 640 x 480 on a 1920 x 1080 screen is scaled by 2.25 to 1440 x 1080, with a
    // 240-pixel black bar on each side.
    SDL_RenderSetLogicalSize(video->renderer, width, height);  // scaled, aspect kept
    SDL_RenderCopy(video->renderer, video->texture, nullptr, nullptr);
  } else {
    // Switches the scaling off again, which would otherwise outlast full screen and distort the
    // target rectangle.
    SDL_RenderSetLogicalSize(video->renderer, 0, 0);
    SDL_Rect target{x, y, width, height};
    SDL_RenderCopy(video->renderer, video->texture, nullptr, &target);
  }
  SDL_RenderPresent(video->renderer);
}

void video_desktop_size(int* width, int* height) {
  // Zeroed, so a query that fails without filling it reports 0 x 0.
  SDL_DisplayMode mode{};
  SDL_GetDesktopDisplayMode(0, &mode);
  *width = mode.w;
  *height = mode.h;
}

void video_quit() {
  if (state == video_running) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Also forgets a failed start, so the next video_start tries SDL again.
  state = video_not_started;
}
