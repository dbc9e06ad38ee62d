// The headless back end: no window and no screen. Windows live without a
// video window, presented pictures are only kept (presentation.cpp), message
// boxes answer their default button and no events arrive.
#include "platform/posix/video/video.h"

namespace {

bool start() { return true; }

VideoWindow* create_window(const char*, int, int, int, int, bool, bool, bool* made) {
  *made = false;
  return nullptr;
}

// With no video window made, the per-window operations are never called.
void destroy_window(VideoWindow*) {}
void show_window(VideoWindow*, bool) {}
void set_fullscreen(VideoWindow*, bool) {}
void client_rect(VideoWindow*, int* x, int* y, int* width, int* height) { *x = *y = *width = *height = 0; }
void present(VideoWindow*, const uint8_t*, int, int, int, int, int, PlatformFormat, bool) {}

void show_cursor(bool) {}
int message_box(const char*, const char*, UINT type) { return video_default_answer(type); }
bool desktop_size(int*, int*) { return false; }
void pump_events() {}
void quit() {}

}  // namespace

extern const VideoBackend video_headless = {
    "headless",   start,     create_window, destroy_window, show_window, set_fullscreen, client_rect,
    show_cursor, message_box, present,       desktop_size,   pump_events, quit};
