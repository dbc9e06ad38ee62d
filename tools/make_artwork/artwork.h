// The artwork generator's pieces: a true-colour image, the palette BMP
// writer and the three pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A true-colour picture, 0x00RRGGBB, row-major, top row first.
struct Image {
  int width;
  int height;
  std::vector<uint32_t> pixels;

  Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Writes the image as an uncompressed, bottom-up palette BMP of 4 or 8 bits
// per pixel; the palette is the image's own colours in order of first
// appearance, so the image must hold at most 16 or 256 of them. False when
// it holds more or the file cannot be written.
bool write_palette_bmp(const std::string& path, const Image& image, int bits_per_pixel);

// Reduces the image to at most `colours` colours (median cut), keeping
// `keep` exactly as it is wherever it occurs.
void reduce_colours(Image& image, int colours, uint32_t keep);

// A 1-bit pattern, one string per row, '#' lit and anything else empty.
using Pattern = std::vector<const char*>;

Image make_logo();     // 252 x 48, key green 255 around the letters
Image make_font();     // 672 x 16, 42 glyphs, white on (255, 0, 234)
Image make_caption();  // 82 x 12, the song's name
