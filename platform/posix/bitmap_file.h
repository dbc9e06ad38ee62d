// .bmp files: reading the uncompressed kinds into 0x00RRGGBB pixels, and
// writing them. Every byte read is bounds-checked; a file too short for what
// its header promises is refused. The stand-in reads bitmap resources and
// writes captured frames with it; the tests and make_artwork use it too
// (library quintavell_bitmap_file, which needs nothing else).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// 1, 4 and 8-bit palette, 24 and 32-bit files, bottom-up or top-down, BI_RGB.
bool bitmap_file_read(const uint8_t* data, size_t size, DecodedBitmap* out);
// The same from a file; false also when it cannot be read.
bool bitmap_file_load(const char* path, DecodedBitmap* out);

// How bitmap_file_write lays out a file.
struct BitmapLayout {
  int bits = 24;  // 1, 4 or 8: the pixels are palette indices; 24 or 32: 0x00RRGGBB values
  bool top_down = false;          // the top row stored first (a negative height)
  std::vector<uint32_t> palette;  // 0x00RRGGBB each; its size is written as the colours used
  uint32_t pixels_per_metre = 0;  // both resolutions (2835 is 72 dpi); 0 says none
};
// A file of width x height pixels given top row first.
std::vector<uint8_t> bitmap_file_write(const uint32_t* pixels, int width, int height,
                                       const BitmapLayout& layout = {});
// The same into a file; false when it cannot be written whole.
bool bitmap_file_save(const char* path, const uint32_t* pixels, int width, int height,
                      const BitmapLayout& layout = {});
