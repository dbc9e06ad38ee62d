// The web back end: the real screen in a browser. The page's one canvas
// shows the presented surface, each format converted to the canvas's RGBA as
// what it is (a 16-bit surface shows its 16-bit colours); the page scales the
// canvas with its aspect kept and offers the Fullscreen API on a key or a
// double-click, since a page may enter full screen only from the user's own
// gesture. Every window of the program shows on that canvas. The keys the
// page saw become key messages at every poll of the message queue.
#include <emscripten/threading.h>

#include <vector>

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"
#include "platform/posix/web/web_page.h"

using namespace stand_in;

struct VideoWindow {
  int width, height;
  bool visible;
};

namespace {

bool picture_waiting = false;  // presented since the browser last had its turn

// RGBA values of the picture handed to the canvas; kept, so that after the
// first picture of a size nothing is allocated.
std::vector<uint32_t> canvas_pixels;

// 16-bit and 8-bit formats: one canvas value per surface value, made once
// for the format in use.
std::vector<uint32_t> value_table;
PlatformFormat table_format = PlatformFormat::none;

// 0x00RRGGBB as the canvas keeps it: bytes R, G, B, A in memory, which is
// 0xAABBGGRR read as a little-endian value.
uint32_t canvas_value(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0x0000FF00u) | ((rgb >> 16) & 0xFFu) | ((rgb & 0xFFu) << 16);
}

void convert_line(const uint8_t* in, uint32_t* out, int width, PlatformFormat format) {
  const FormatInfo& info = format_info(format);
  if (info.bytes >= 3) {
    // 8-bit channels: red either in the high byte (rgb) or the low one (bgr);
    // a bgr value already has the canvas's byte order.
    const bool red_high = info.red == 0xFF0000u;
    for (int x = 0; x < width; ++x, in += info.bytes) {
      uint32_t value = pixel_load(in, info.bytes) & 0xFFFFFFu;
      out[x] = red_high ? canvas_value(value) : 0xFF000000u | value;
    }
    return;
  }
  if (table_format != format) {
    value_table.resize(size_t{1} << (8 * info.bytes));
    for (size_t value = 0; value < value_table.size(); ++value)
      value_table[value] = canvas_value(format_decode(format, static_cast<uint32_t>(value)));
    table_format = format;
  }
  for (int x = 0; x < width; ++x, in += info.bytes) out[x] = value_table[pixel_load(in, info.bytes)];
}

bool start() { return true; }

VideoWindow* create_window(const char*, int, int, int width, int height, bool visible, bool, bool* made) {
  *made = true;
  return new VideoWindow{width, height, visible};
}

void destroy_window(VideoWindow* window) { delete window; }

void show_window(VideoWindow* window, bool shown) { window->visible = shown; }

// The page cannot enter full screen by itself: the canvas fills the page
// either way, and the user's key or double-click makes it full screen.
void set_fullscreen(VideoWindow*, bool) {}

void client_rect(VideoWindow* window, int* x, int* y, int* width, int* height) {
  *x = 0;
  *y = 0;
  *width = window->width;
  *height = window->height;
}

void show_cursor(bool shown) { web_page_show_cursor(shown); }

int message_box(const char* text, const char* caption, UINT type) {
  const bool yes_no = video_asks_yes_no(type);
  return web_page_message_box(text, caption, yes_no) ? (yes_no ? IDYES : IDOK) : IDNO;
}

void present(VideoWindow* window, const uint8_t* pixels, int pitch, int, int, int width, int height,
             PlatformFormat format, bool) {
  if (!window->visible || format_info(format).bytes == 0) return;
  canvas_pixels.resize(static_cast<size_t>(width) * height);
  for (int line = 0; line < height; ++line)
    convert_line(pixels + static_cast<size_t>(line) * pitch, &canvas_pixels[static_cast<size_t>(line) * width],
                 width, format);
  web_page_draw(canvas_pixels.data(), width, height);
  picture_waiting = true;
}

bool desktop_size(int* width, int* height) {
  web_page_screen_size(width, height);
  return true;
}

void pump_events() {
  constexpr int pressed = 1 << 16, alt_held = 1 << 17;
  for (int key; (key = web_page_next_key()) != 0;) {
    if (key & pressed)
      key_down(key & 0xFF, window_last(), (key & alt_held) != 0);
    else
      key_up(key & 0xFF, window_last(), (key & alt_held) != 0);
  }
}

void quit() {}

}  // namespace

bool stand_in::web_sleep_on_browser_thread(DWORD milliseconds) {
  if (!emscripten_is_main_browser_thread()) return false;
  // A presented picture is shown at the browser's next frame: waiting for it
  // is the flip's wait for the display.
  const bool wait_frame = picture_waiting;
  picture_waiting = false;
  if (wait_frame || milliseconds > 0) web_page_sleep(static_cast<int>(milliseconds), wait_frame);
  return true;
}

extern const VideoBackend video_web = {
    "web",       start,       create_window, destroy_window, show_window, set_fullscreen, client_rect,
    show_cursor, message_box, present,       desktop_size,   pump_events, quit};
