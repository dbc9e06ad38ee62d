// The intro's shared state and its drawing steps.
//
// Pixel contract: the Frame and every Picture hold 32-bit pixels 0x00RRGGBB
// (red in bits 16-23, green 8-15, blue 0-7, bits 24-31 zero), row-major, top
// row first; pixel (x, y) is number y * width + x.
#pragma once

#include <cstdint>

namespace intro {

constexpr int32_t frame_width = 640;
constexpr int32_t frame_height = 480;
constexpr int32_t wave_length = 720;       // entries of fast_wave and slow_wave
constexpr int32_t colour_cycle_length = 768;
constexpr int32_t star_count = 1024;
constexpr int32_t scroll_text_length = 308;

struct Picture {
  int32_t width;
  int32_t height;
  uint32_t* pixels;  // width * height pixels, program lifetime
};

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

struct Star {
  int32_t x;  // -19999 .. 20000, fixed at set-up
  int32_t y;  // -19999 .. 20000, fixed at set-up
  int32_t z;  // depth 1 .. 127, counts down one step per frame
};

// The Frame: black at start, drawn by the steps below, handed to the display.
extern uint32_t frame[frame_width * frame_height];

// Tables shared by the effects (intro/tables.cpp).
extern uint32_t random_seed;
extern int32_t fast_wave[wave_length];  // 140 .. 340
extern int32_t slow_wave[wave_length];  // -410 .. 230
extern int32_t wave_index;              // 0 .. 719
extern uint32_t colour_cycle[colour_cycle_length];  // filled before main

// The three pictures, read from bitmap resources 101, 102 and 103 at start-up.
extern Picture logo_picture;     // 252 x 48
extern Picture font_picture;     // 672 x 16: 42 glyphs of 16 x 16
extern Picture caption_picture;  // 82 x 12

// The effects' own state.
extern Star stars[star_count];
extern int32_t bar_phase_top;     // 0 .. 768, starts at 0
extern int32_t bar_phase_bottom;  // 0 .. 768, starts at 768
extern int32_t scroll_x;          // starts at 640
extern const char scroll_text[scroll_text_length];

uint32_t intro_random(uint32_t n);  // 0 .. n - 1
Rgb intro_fetch_pixel(const Picture& picture, int32_t x, int32_t y);
void intro_fill_wave_tables();

void intro_setup_stars();
void intro_draw_stars(int32_t w);
void intro_draw_bars();
void intro_advance_bars();
void intro_draw_caption();
void intro_draw_logo(int32_t w);
void intro_draw_scroller(int32_t w);
void intro_advance_scroll();
int32_t intro_glyph_index(char character);  // 0 .. 41

// Start-up: reads the three Pictures (resources 101, 102, 103) into 0x00RRGGBB.
void intro_read_pictures();
// One pass of the frame loop up to handing the Frame to the display: bars,
// band cleared, stars, wave index, caption, logo, scroll text, advances.
void intro_draw_frame();

// The entry point: -1 when the display cannot be opened; otherwise the
// process ends through ExitProcess(0).
int32_t intro_main();

}  // namespace intro
