// What happens to a presented picture: it is counted, may press Escape or
// be captured (QUINTAVELL_ESCAPE_AFTER, QUINTAVELL_CAPTURE), and is shown
// on the window through the video back end. In a test run it is also kept
// as it was in the surface, for read-back; a program's own run keeps no
// copy, so that a picture costs no more than a driver's would: the flip's
// swap and the one copy the video back end makes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/posix/bitmap_file.h"
#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"

using namespace stand_in;

namespace {

struct PresentedPicture {
  int width = 0, height = 0;
  PlatformFormat format = PlatformFormat::none;
  std::vector<uint8_t> bytes;  // lines packed, width x bytes per pixel each
};
PresentedPicture last_picture;

// The picture read back through its format, top row first.
PlatformFrame read_back(const uint8_t* pixels, int pitch, int width, int height, PlatformFormat format) {
  PlatformFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<size_t>(width) * height);
  int bytes = format_info(format).bytes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      frame.pixels[static_cast<size_t>(y) * width + x] =
          format_decode(format, pixel_load(pixels + static_cast<size_t>(y) * pitch + x * bytes, bytes));
  return frame;
}

// A capture that cannot be written is said in one line and fails the run.
void capture(const uint8_t* pixels, int pitch, int width, int height, PlatformFormat format, const char* file) {
  PlatformFrame frame = read_back(pixels, pitch, width, height, format);
  if (!bitmap_file_save(file, frame.pixels.data(), frame.width, frame.height)) {
    std::fprintf(stderr, "%s: QUINTAVELL_CAPTURE: cannot write %s: %s\n", program_invocation_short_name, file,
                 std::strerror(errno));
    output_failed();
  }
}

}  // namespace

void stand_in::present(HWND window, const uint8_t* pixels, int pitch, int x, int y, int width, int height,
             PlatformFormat format, bool fullscreen) {
  const StandInSettings& settings = stand_in_settings();
  if (settings.keep_presented) {
    int line_bytes = width * format_info(format).bytes;
    // Kept in place: after the first picture of a size this allocates nothing.
    last_picture.bytes.resize(static_cast<size_t>(line_bytes) * height);
    for (int line = 0; line < height; ++line)
      std::memcpy(&last_picture.bytes[static_cast<size_t>(line) * line_bytes],
                  pixels + static_cast<size_t>(line) * pitch, line_bytes);
    last_picture.width = width;
    last_picture.height = height;
    last_picture.format = format;
  }
  int number = ++stand_in_counters().presented_frames;
  if (number == settings.capture_frame) capture(pixels, pitch, width, height, format, settings.capture_file);
  if (number == settings.escape_after) key_down(VK_ESCAPE, window ? window : window_last(), false);
  if (VideoWindow* video_window = window_video(window))
    video().present(video_window, pixels, pitch, x, y, width, height, format, fullscreen);
}

void stand_in::presentation_clear() {
  last_picture.width = last_picture.height = 0;
  last_picture.bytes.clear();
}

PlatformFrame stand_in::presented_last() {
  const PresentedPicture& p = last_picture;
  return read_back(p.bytes.data(), p.width * format_info(p.format).bytes, p.width, p.height, p.format);
}
