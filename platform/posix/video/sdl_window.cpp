// The SDL back end: the real screen, one SDL window (with a renderer and a
// texture in the presented surface's own format) per window of the program.
// Started at first use. Its events are turned into messages in sdl_events.cpp.
#include <SDL.h>

#include <cstdio>
#include <iterator>

#include "platform/posix/video/sdl.h"

namespace {

struct SdlWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;  // remade only when the picture's size or format changes
  int texture_width, texture_height;
  Uint32 texture_format;
};

enum VideoState { video_not_started, video_running, video_failed };
VideoState state = video_not_started;

const char* const window_data_key = "quintavell";  // SDL window -> SdlWindow

SdlWindow* sdl_of(VideoWindow* window) { return reinterpret_cast<SdlWindow*>(window); }

// The SDL texture format of each PlatformFormat's memory layout. rgb24 keeps
// blue in its first byte (red mask 0xFF0000 of a little-endian value), which
// SDL calls BGR24; bgr24 the other way. The palette holds the 3-3-2 colours,
// so an index shows as RGB332.
const Uint32 texture_formats[] = {
    SDL_PIXELFORMAT_UNKNOWN, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_BGR24,
    SDL_PIXELFORMAT_RGB24,   SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR565, SDL_PIXELFORMAT_RGB555,
    SDL_PIXELFORMAT_BGR555,  SDL_PIXELFORMAT_RGB332, SDL_PIXELFORMAT_RGB444,
};

Uint32 texture_format_of(PlatformFormat format) {
  unsigned index = static_cast<unsigned>(format);
  return index < std::size(texture_formats) ? texture_formats[index] : Uint32{SDL_PIXELFORMAT_UNKNOWN};
}

bool start() {
  if (state == video_not_started) {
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

VideoWindow* create_window(const char* title, int x, int y, int width, int height, bool visible,
                           bool borderless, bool* made) {
  *made = true;
  if (!start()) return nullptr;
  Uint32 flags =
      (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | (borderless ? SDL_WINDOW_BORDERLESS : 0);
  SDL_Window* window =
      SDL_CreateWindow(title, x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
  if (!window) return nullptr;
  // Presenting waits for the display, as a flip with DDFLIP_WAIT does.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SdlWindow* video = new SdlWindow{window, renderer, nullptr, 0, 0, 0};
  SDL_SetWindowData(window, window_data_key, video);
  return reinterpret_cast<VideoWindow*>(video);
}

void destroy_window(VideoWindow* handle) {
  SdlWindow* video = sdl_of(handle);
  if (video->texture) SDL_DestroyTexture(video->texture);
  SDL_DestroyRenderer(video->renderer);
  SDL_DestroyWindow(video->window);
  delete video;
}

void show_window(VideoWindow* handle, bool shown) {
  SdlWindow* video = sdl_of(handle);
  if (shown)
    SDL_ShowWindow(video->window);
  else
    SDL_HideWindow(video->window);
}

void set_fullscreen(VideoWindow* handle, bool fullscreen) {
  SdlWindow* video = sdl_of(handle);
  SDL_SetWindowFullscreen(video->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (fullscreen) {
    SDL_ShowWindow(video->window);
    SDL_RaiseWindow(video->window);
  }
}

void client_rect(VideoWindow* handle, int* x, int* y, int* width, int* height) {
  SdlWindow* video = sdl_of(handle);
  SDL_GetWindowPosition(video->window, x, y);
  SDL_GetWindowSize(video->window, width, height);
}

void show_cursor(bool shown) {
  if (start()) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

int message_box(const char* text, const char* caption, UINT type) {
  if (!start()) return video_default_answer(type);
  bool yes_no = (type & 0xF) == MB_YESNO;  // the low four bits choose the buttons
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
  if (SDL_ShowMessageBox(&box, &answer) != 0 || answer < 0) return video_default_answer(type);
  return answer;
}

void present(VideoWindow* handle, const uint8_t* pixels, int pitch, int x, int y, int width,
             int height, PlatformFormat format, bool fullscreen) {
  SdlWindow* video = sdl_of(handle);
  Uint32 texture_format = texture_format_of(format);
  if (!video->texture || video->texture_width != width || video->texture_height != height ||
      video->texture_format != texture_format) {
    if (video->texture) SDL_DestroyTexture(video->texture);
    video->texture = SDL_CreateTexture(video->renderer, texture_format, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
    video->texture_width = width;
    video->texture_height = height;
    video->texture_format = texture_format;
    if (!video->texture) return;
  }
  SDL_UpdateTexture(video->texture, nullptr, pixels, pitch);
  SDL_SetRenderDrawColor(video->renderer, 0, 0, 0, 255);
  SDL_RenderClear(video->renderer);
  if (fullscreen) {
    SDL_RenderSetLogicalSize(video->renderer, width, height);  // scaled, aspect kept
    SDL_RenderCopy(video->renderer, video->texture, nullptr, nullptr);
  } else {
    SDL_RenderSetLogicalSize(video->renderer, 0, 0);
    SDL_Rect target{x, y, width, height};
    SDL_RenderCopy(video->renderer, video->texture, nullptr, &target);
  }
  SDL_RenderPresent(video->renderer);
}

bool desktop_size(int* width, int* height) {
  if (!start()) return false;
  SDL_DisplayMode mode{};
  SDL_GetDesktopDisplayMode(0, &mode);
  *width = mode.w;
  *height = mode.h;
  return true;
}

void quit() {
  if (state == video_running) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  state = video_not_started;
}

}  // namespace

bool sdl_video_running() { return state == video_running; }

VideoWindow* sdl_video_window_of(uint32_t sdl_window_id) {
  SDL_Window* window = SDL_GetWindowFromID(sdl_window_id);
  return window ? static_cast<VideoWindow*>(SDL_GetWindowData(window, window_data_key)) : nullptr;
}

bool sdl_video_is_fullscreen(VideoWindow* window) {
  return SDL_GetWindowFlags(sdl_of(window)->window) & SDL_WINDOW_FULLSCREEN;
}

extern const VideoBackend video_sdl = {
    "sdl",       start,       create_window, destroy_window, show_window,     set_fullscreen, client_rect,
    show_cursor, message_box, present,       desktop_size,   sdl_pump_events, quit};
