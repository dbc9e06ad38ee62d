// The scroll text in the 16 x 16 bitmap font, riding below the logo.
#include "intro/intro.h"

const char scroll_text[scroll_text_length] = {
#include "scroll_text.inc"
};

int32_t scroll_x = frame_width;

int32_t intro_glyph_index(char character) {
  const signed char c = static_cast<signed char>(character);
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return c - '0' + 31;
  switch (c) {
    case ':': return 26;
    case '-': return 27;
    case '.': return 28;
    case '*': return 29;
    case '!': return 30;
    default: return 41;
  }
}

void intro_draw_scroller(int32_t w) {
  const int32_t y0 = fast_wave[w];
  for (int32_t i = 0; i < scroll_text_length; ++i) {
    const int32_t g = intro_glyph_index(scroll_text[i]);
    for (int32_t c = 0; c < 16; ++c) {
      const int32_t x = scroll_x + 16 * i + c;
      for (int32_t r = 0; r < 16; ++r) {
        const Rgb p = intro_fetch_pixel(font_picture, 16 * g + c, r);
        if (p.red == 0 || p.green == 0 || p.blue == 0 || x < 2 || x > 638) continue;
        frame[(y0 + r + 1) * frame_width + x + 1] = 0x485868;
        frame[(y0 + r) * frame_width + x] = colour_cycle[(2 * y0 + 8 * r) % colour_cycle_length];
      }
    }
  }
}

void intro_advance_scroll() {
  const int32_t old = scroll_x;
  scroll_x -= 2;
  if (old + 16 * scroll_text_length < 0) scroll_x = frame_width;  // the text has left the screen
}
