// .bmp files: reading the uncompressed kinds into 0x00RRGGBB pixels, and
// writing 24-bit ones. Every byte read is bounds-checked; a file too short
// for what its header promises is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// 1, 4 and 8-bit palette, 24 and 32-bit files, bottom-up or top-down, BI_RGB.
bool bitmap_file_read(const uint8_t* data, size_t size, DecodedBitmap* out);
// A bottom-up 24-bit file of width x height pixels given top row first.
std::vector<uint8_t> bitmap_file_write(const uint32_t* pixels, int width, int height);
