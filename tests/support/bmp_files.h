// BMP files for the tests: writing small ones to hand the stand-in as
// resources, and reading the committed artwork and the captured frames.
// The reader takes 1-, 4-, 8- and 24-bit BI_RGB files with a
// BITMAPINFOHEADER into 0x00RRGGBB pixels, top row first; every read is
// checked against the file's size, and a file it cannot read gives width 0.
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

// A .bmp file: bits per pixel 1, 4, 8 (with the palette given) or 24/32,
// pixels given top row first as palette indices or 0x00RRGGBB.
inline std::vector<uint8_t> make_bmp(int bits, int width, int height, bool top_down,
                                     const std::vector<uint32_t>& palette,
                                     const std::vector<uint32_t>& pixels) {
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t offset = 14 + 40 + 4 * palette.size();
  std::vector<uint8_t> file(offset + stride * height, 0);
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(0, 0x4D42, 2);  // "BM"
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, static_cast<uint32_t>(offset), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(top_down ? -height : height), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(bits), 2);
  put(46, static_cast<uint32_t>(palette.size()), 4);
  for (size_t i = 0; i < palette.size(); ++i) put(54 + 4 * i, palette[i], 4);  // B, G, R, 0
  for (int row = 0; row < height; ++row) {
    const size_t line = offset + stride * (top_down ? row : height - 1 - row);
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixels[static_cast<size_t>(row) * width + x];
      if (bits >= 24) {
        put(line + static_cast<size_t>(x) * (bits / 8), value, bits / 8);
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        file[line + bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
      }
    }
  }
  return file;
}
