// Reads the BMP files the tests look at: 1-, 4-, 8- and 24-bit BI_RGB with a
// BITMAPINFOHEADER, into 0x00RRGGBB pixels, top row first. Every read is
// checked against the file's size; a file it cannot read gives width 0.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct BmpPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

inline BmpPicture read_bmp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto u16 = [&](size_t at) -> uint32_t { return at + 2 <= bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0; };
  const auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
  BmpPicture picture;
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || u32(14) != 40 || u32(30) != 0) return picture;
  const int32_t width = static_cast<int32_t>(u32(18));
  const int32_t stored_height = static_cast<int32_t>(u32(22));
  const uint32_t bits = u16(28);
  const int32_t height = stored_height < 0 ? -stored_height : stored_height;
  if (width <= 0 || width > 4096 || height == 0 || height > 4096 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return picture;
  const size_t palette_at = 54;
  const size_t palette_size = bits == 24 ? 0 : (u32(46) != 0 ? u32(46) : 1u << bits);
  const size_t data_at = u32(10);
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  if (data_at + stride * static_cast<size_t>(height) > bytes.size() || palette_at + 4 * palette_size > data_at) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width * height));
  for (int32_t y = 0; y < height; ++y) {
    const size_t row = data_at + stride * static_cast<size_t>(stored_height < 0 ? y : height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t colour;
      if (bits == 24) {
        colour = u32(row + 3 * static_cast<size_t>(x)) & 0xFFFFFF;
      } else {
        // Indices of `bits` bits, the leftmost pixel in the high bits of its byte.
        const size_t bit = static_cast<size_t>(x) * bits;
        const size_t index = (bytes[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        colour = index < palette_size ? u32(palette_at + 4 * index) & 0xFFFFFF : 0;
      }
      picture.pixels[static_cast<size_t>(y * width + x)] = colour;
    }
  }
  return picture;
}
