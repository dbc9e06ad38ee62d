// The caption in the bottom-right corner and the swinging logo.
#include <algorithm>

#include "intro/intro.h"

namespace intro {

namespace {

constexpr uint32_t channels = 0x00FFFFFF;  // red, green and blue of a pixel
constexpr uint32_t key_green = 0x0000FF00;  // green 255: the logo's transparent key

}  // namespace

// The 82 x 12 caption ends at the Frame's right and bottom edges: columns
// 558 .. 639, rows 468 .. 479, every pixel copied.
void intro_draw_caption() {
  for (int32_t r = 0; r < caption_picture.height; ++r) {
    const uint32_t* in = caption_picture.pixels + r * caption_picture.width;
    uint32_t* out = frame + (468 + r) * frame_width + 558;
    for (int32_t j = 0; j < caption_picture.width; ++j) out[j] = in[j] & channels;
  }
}

void intro_draw_logo(int32_t w) {
  const int32_t lx = 100 - slow_wave[w];  // -130 .. 510
  const int32_t ly = fast_wave[w] - 48;   // 92 .. 292
  // Logo columns whose Frame column lx + j lies in 1 .. 639.
  const int32_t first = std::max(0, 1 - lx);
  const int32_t last = std::min(logo_picture.width - 1, frame_width - 1 - lx);
  for (int32_t r = 0; r < logo_picture.height; ++r) {
    const uint32_t* in = logo_picture.pixels + r * logo_picture.width;
    uint32_t* out = frame + (ly + r) * frame_width + lx;
    for (int32_t j = first; j <= last; ++j) {
      const uint32_t p = in[j];
      out[j] = (p & key_green) == key_green ? out[j] : p & channels;
    }
  }
}

}  // namespace intro
