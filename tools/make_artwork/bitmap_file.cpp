// The palette BMP writer: BITMAPFILEHEADER, BITMAPINFOHEADER, palette, rows
// bottom-up, each padded to a multiple of 4 bytes.
#include <cstdio>
#include <map>

#include "artwork.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

bool write_palette_bmp(const std::string& path, const Image& image, int bits_per_pixel) {
  std::vector<uint32_t> palette;
  std::map<uint32_t, uint32_t> index_of;
  for (uint32_t p : image.pixels) {
    if (index_of.emplace(p, static_cast<uint32_t>(palette.size())).second) palette.push_back(p);
  }
  if (palette.size() > (1u << bits_per_pixel)) return false;

  const uint32_t stride = (static_cast<uint32_t>(image.width * bits_per_pixel) + 31) / 32 * 4;  // rows padded to 4 bytes
  const uint32_t header_size = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  const uint32_t data_size = stride * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, header_size + data_size);  // file size
  put32(out, 0);                        // reserved
  put32(out, header_size);              // offset of the pixel rows
  put32(out, 40);                       // BITMAPINFOHEADER size
  put32(out, static_cast<uint32_t>(image.width));
  put32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up
  put16(out, 1);                                    // planes
  put16(out, static_cast<uint32_t>(bits_per_pixel));
  put32(out, 0);  // BI_RGB: uncompressed
  put32(out, data_size);
  put32(out, 2835);  // 2835 pixels per metre = 72 dpi
  put32(out, 2835);
  put32(out, static_cast<uint32_t>(palette.size()));  // colours used
  put32(out, 0);                                      // all of them important
  for (uint32_t c : palette) put32(out, c);           // blue, green, red, 0 in memory order

  const int per_byte = 8 / bits_per_pixel;
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t index = index_of[image.pixels[static_cast<size_t>(y) * image.width + x]];
      const int shift = (per_byte - 1 - x % per_byte) * bits_per_pixel;  // leftmost pixel in the high bits
      row[static_cast<size_t>(x / per_byte)] |= static_cast<uint8_t>(index << shift);
    }
    out.insert(out.end(), row.begin(), row.end());
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && written;
}
