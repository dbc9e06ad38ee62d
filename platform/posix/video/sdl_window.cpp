// The SDL back end: the real screen, one SDL window (with a renderer and a
// texture in the presented surface's own format) per window of the program.
// Started at first use. Its events are turned into messages in sdl_events.cpp.
#include "platform/posix/sdl_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/posix/video/sdl.h"

using namespace stand_in;

namespace {

struct SdlWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;  // remade only when the picture's size or format changes
  int texture_width, texture_height;
  Uint32 texture_format;
  SDL_Rect windowed;  // where the window was before it went full screen
  bool windowed_bordered;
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

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Where it finds no display, SDL falls back to drivers that show nothing
// ("offscreen", "dummy"): the program would run for ever, invisibly, with no
// window to press Escape in. They serve only when SDL_VIDEODRIVER asks.
bool shows_nothing(const char* driver) {
  return !set("SDL_VIDEODRIVER") && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void say_no_display() {
  if (set("DISPLAY"))
    std::fprintf(stderr, "%s: cannot open the display \"%s\"; set DISPLAY to a running X server, or "
                 "QUINTAVELL_VIDEO=headless to run without a screen\n", program_invocation_short_name,
                 std::getenv("DISPLAY"));
  else
    std::fprintf(stderr, "%s: no display; set DISPLAY, or QUINTAVELL_VIDEO=headless to run without a screen\n",
                 program_invocation_short_name);
}

// Said once: a failed start stays failed.
bool start() {
  if (state != video_not_started) return state == video_running;
  state = video_failed;
  // With neither variable there is no display to look for (and the display
  // libraries would say so in words of their own before SDL gives up).
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    say_no_display();
    return false;
  }
  if (!sdl_load()) {
    std::fprintf(stderr, "%s: no video (SDL2, libSDL2-2.0.so.0, cannot be loaded)\n", program_invocation_short_name);
    return false;
  }
  sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C keeps ending the program
  if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s: no video (%s)\n", program_invocation_short_name, sdl().GetError());
    return false;
  }
  if (shows_nothing(sdl().GetCurrentVideoDriver())) {
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
    say_no_display();
    return false;
  }
  state = video_running;
  return true;
}

VideoWindow* create_window(const char* title, int x, int y, int width, int height, bool visible,
                           bool borderless, bool* made) {
  *made = true;
  if (!start()) return nullptr;
  Uint32 flags =
      (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | (borderless ? SDL_WINDOW_BORDERLESS : 0);
  SDL_Window* window =
      sdl().CreateWindow(title, x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
  if (!window) return nullptr;
  // Presenting waits for the display, as a flip with DDFLIP_WAIT does.
  SDL_Renderer* renderer = sdl().CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = sdl().CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    sdl().DestroyWindow(window);
    return nullptr;
  }
  SdlWindow* video = new SdlWindow{window, renderer, nullptr, 0, 0, 0, {}, false};
  sdl().SetWindowData(window, window_data_key, video);
  return reinterpret_cast<VideoWindow*>(video);
}

void destroy_window(VideoWindow* handle) {
  SdlWindow* video = sdl_of(handle);
  if (video->texture) sdl().DestroyTexture(video->texture);
  sdl().DestroyRenderer(video->renderer);
  sdl().DestroyWindow(video->window);
  delete video;
}

void show_window(VideoWindow* handle, bool shown) {
  SdlWindow* video = sdl_of(handle);
  if (shown)
    sdl().ShowWindow(video->window);
  else
    sdl().HideWindow(video->window);
}

// Full screen: the window first covers the desktop by itself (at its corner,
// its size, borderless), so that it shows the picture where no window manager
// grants full screen (a bare X server, a kiosk); then it asks for full
// screen, which a window manager honours above its panels. Leaving it puts
// the window back where it was.
void set_fullscreen(VideoWindow* handle, bool fullscreen) {
  SdlWindow* video = sdl_of(handle);
  SDL_Window* window = video->window;
  const bool now_fullscreen = (sdl().GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullscreen && !now_fullscreen) {
    sdl().GetWindowPosition(window, &video->windowed.x, &video->windowed.y);
    sdl().GetWindowSize(window, &video->windowed.w, &video->windowed.h);
    video->windowed_bordered = (sdl().GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0;
    SDL_Rect desktop{0, 0, 640, 480};
    sdl().GetDisplayBounds(sdl().GetWindowDisplayIndex(window), &desktop);
    sdl().SetWindowBordered(window, SDL_FALSE);
    sdl().SetWindowPosition(window, desktop.x, desktop.y);
    sdl().SetWindowSize(window, desktop.w, desktop.h);
    sdl().SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    sdl().ShowWindow(window);
    sdl().RaiseWindow(window);
  } else if (!fullscreen && now_fullscreen) {
    sdl().SetWindowFullscreen(window, 0);
    sdl().SetWindowBordered(window, video->windowed_bordered ? SDL_TRUE : SDL_FALSE);
    sdl().SetWindowSize(window, video->windowed.w, video->windowed.h);
    sdl().SetWindowPosition(window, video->windowed.x, video->windowed.y);
  }
}

void client_rect(VideoWindow* handle, int* x, int* y, int* width, int* height) {
  SdlWindow* video = sdl_of(handle);
  sdl().GetWindowPosition(video->window, x, y);
  sdl().GetWindowSize(video->window, width, height);
}

void show_cursor(bool shown) {
  if (start()) sdl().ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

int message_box(const char* text, const char* caption, UINT type) {
  if (!start()) return video_default_answer(type);
  const bool yes_no = video_asks_yes_no(type);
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
  if (sdl().ShowMessageBox(&box, &answer) != 0 || answer < 0) return video_default_answer(type);
  return answer;
}

void present(VideoWindow* handle, const uint8_t* pixels, int pitch, int x, int y, int width,
             int height, PlatformFormat format, bool fullscreen) {
  SdlWindow* video = sdl_of(handle);
  Uint32 texture_format = texture_format_of(format);
  if (!video->texture || video->texture_width != width || video->texture_height != height ||
      video->texture_format != texture_format) {
    if (video->texture) sdl().DestroyTexture(video->texture);
    video->texture = sdl().CreateTexture(video->renderer, texture_format, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
    video->texture_width = width;
    video->texture_height = height;
    video->texture_format = texture_format;
    if (!video->texture) return;
  }
  // The picture's one copy: into the texture.
  sdl().UpdateTexture(video->texture, nullptr, pixels, pitch);
  int screen_width = 0, screen_height = 0;
  sdl().GetRendererOutputSize(video->renderer, &screen_width, &screen_height);
  SDL_Rect target{x, y, width, height};
  if (fullscreen) {  // scaled to the screen, aspect kept, centred
    const float scale = std::min(static_cast<float>(screen_width) / static_cast<float>(width),
                                 static_cast<float>(screen_height) / static_cast<float>(height));
    target.w = static_cast<int>(static_cast<float>(width) * scale);
    target.h = static_cast<int>(static_cast<float>(height) * scale);
    target.x = (screen_width - target.w) / 2;
    target.y = (screen_height - target.h) / 2;
  }
  // Black only where the picture does not reach (nothing, where it fills
  // the screen), rather than the whole screen under it.
  const SDL_Rect around[] = {
      {0, 0, screen_width, target.y},
      {0, target.y + target.h, screen_width, screen_height - (target.y + target.h)},
      {0, target.y, target.x, target.h},
      {target.x + target.w, target.y, screen_width - (target.x + target.w), target.h},
  };
  sdl().SetRenderDrawColor(video->renderer, 0, 0, 0, 255);
  for (const SDL_Rect& area : around)
    if (area.w > 0 && area.h > 0) sdl().RenderFillRect(video->renderer, &area);
  sdl().RenderCopy(video->renderer, video->texture, nullptr, &target);
  sdl().RenderPresent(video->renderer);
}

bool desktop_size(int* width, int* height) {
  if (!start()) return false;
  SDL_DisplayMode mode{};
  sdl().GetDesktopDisplayMode(0, &mode);
  *width = mode.w;
  *height = mode.h;
  return true;
}

void quit() {
  if (state == video_running) sdl().QuitSubSystem(SDL_INIT_VIDEO);
  state = video_not_started;
}

}  // namespace

bool sdl_video_running() { return state == video_running; }

VideoWindow* sdl_video_window_of(uint32_t sdl_window_id) {
  SDL_Window* window = sdl().GetWindowFromID(sdl_window_id);
  return window ? static_cast<VideoWindow*>(sdl().GetWindowData(window, window_data_key)) : nullptr;
}

bool sdl_video_is_fullscreen(VideoWindow* window) {
  return sdl().GetWindowFlags(sdl_of(window)->window) & SDL_WINDOW_FULLSCREEN;
}

extern const VideoBackend video_sdl = {
    "sdl",       start,       create_window, destroy_window, show_window,     set_fullscreen, client_rect,
    show_cursor, message_box, present,       desktop_size,   sdl_pump_events, quit};
