// Reading and writing .bmp files.
#include "platform/posix/bitmap_file.h"

#include <cstdio>

namespace {

// Little-endian fields at an offset; past the end a read fails the whole file.
struct Reader {
  const uint8_t* data;
  size_t size;
  // Once cleared it stays cleared, so bitmap_file_read can read its whole header and test this a
  // single time.
  bool ok = true;

  uint32_t field(size_t offset, int bytes) {
    // The first test keeps size - offset from wrapping below zero, and subtracting instead of
    // adding keeps a huge offset from wrapping past the second.
    if (offset > size || size - offset < static_cast<size_t>(bytes)) {
      ok = false;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return value;
  }
  uint32_t u16(size_t offset) { return field(offset, 2); }
  uint32_t u32(size_t offset) { return field(offset, 4); }
};

constexpr size_t file_header_bytes = 14;    // "BM", file size, two reserved words, bits offset
constexpr uint32_t info_header_bytes = 40;  // the smallest header with these fields
constexpr int largest_side = 16384;         // far beyond any resource picture
constexpr uint32_t bi_rgb = 0;              // no compression

uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

}  // namespace

bool bitmap_file_read(const uint8_t* data, size_t size, DecodedBitmap* out) {
  Reader in{data, size};
  // An empty file ends here too, since a field past the end reads as 0.
  if (in.u16(0) != 0x4D42) return false;  // "BM" read little-endian
  uint32_t bits_offset = in.u32(10);
  uint32_t header_bytes = in.u32(14);
  int32_t width = static_cast<int32_t>(in.u32(18));
  int32_t height = static_cast<int32_t>(in.u32(22));
  uint32_t planes = in.u16(26), bit_count = in.u16(28), compression = in.u32(30);
  uint32_t colours_used = in.u32(46);
  if (!in.ok || header_bytes < info_header_bytes || planes != 1 || compression != bi_rgb)
    return false;
  bool top_down = height < 0;
  int rows = top_down ? -height : height;
  // These limits come before any size is computed from the sides, and a width of at least 1 makes
  // stride at least 4, so the division below is never by zero.
  if (width < 1 || width > largest_side || rows < 1 || rows > largest_side) return false;
  bool indexed = bit_count == 1 || bit_count == 4 || bit_count == 8;
  if (!indexed && bit_count != 24 && bit_count != 32) return false;
  // A count of 0 stands for the full palette: 16 entries at 4 bits, 256 at 8 bits.
  uint32_t palette_size = indexed ? (colours_used ? colours_used : 1u << bit_count) : 0;
  if (palette_size > 256) return false;
  size_t palette_at = file_header_bytes + header_bytes;
  if (palette_at + 4 * static_cast<size_t>(palette_size) > size) return false;
  // Lines are padded to whole 32-bit words.
  size_t stride = (static_cast<size_t>(width) * bit_count + 31) / 32 * 4;
  // Dividing avoids an overflowing product of stride and rows. The last line needs its padding as
  // well: 3 pixels at 24 bits are 9 bytes but count as 12.
  if (bits_offset > size || (size - bits_offset) / stride < static_cast<size_t>(rows)) return false;

  // Nothing is stored in out before this point, so a refused file leaves the caller's picture as
  // it was.
  out->width = width;
  out->height = rows;
  out->pixels.assign(static_cast<size_t>(width) * rows, 0);
  uint32_t index_mask = indexed ? (1u << bit_count) - 1 : 0;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* line = data + bits_offset + stride * (top_down ? row : rows - 1 - row);
    uint32_t* target = &out->pixels[static_cast<size_t>(row) * width];
    for (int x = 0; x < width; ++x) {
      if (indexed) {
        // Pixels fill each byte from its high bits down.
        size_t bit = static_cast<size_t>(x) * bit_count;
        // At 4 bits, x = 0 shifts by 4 and takes the high half of byte 0; x = 1 shifts by 0 and
        // takes the low half. At 1 bit, x = 10 is in byte 1, shifted by 5.
        uint32_t index = (line[bit / 8] >> (8 - bit_count - bit % 8)) & index_mask;
        const uint8_t* entry = data + palette_at + 4 * index;  // blue, green, red, reserved
        // A file may store fewer colours than its depth can index; a pixel beyond them becomes
        // black instead of reading past the palette.
        target[x] = index < palette_size ? rgb(entry[2], entry[1], entry[0]) : 0;
      } else {
        // At 32 bits the fourth byte is stepped over and never reaches the result.
        const uint8_t* pixel = line + static_cast<size_t>(x) * (bit_count / 8);  // blue first
        target[x] = rgb(pixel[2], pixel[1], pixel[0]);
      }
    }
  }
  return true;
}

bool bitmap_file_load(const char* path, DecodedBitmap* out) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + got);
  // fread gives 0 both at the end and on an error, so only this tells a whole file from a partly
  // read one; it must be asked before the close.
  bool read_whole = std::ferror(file) == 0;
  std::fclose(file);
  return read_whole && bitmap_file_read(bytes.data(), bytes.size(), out);
}

std::vector<uint8_t> bitmap_file_write(const uint32_t* pixels, int width, int height,
                                       const BitmapLayout& layout) {
  const int bits = layout.bits;
  size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;  // lines padded to whole 32-bit words
  size_t bits_offset = file_header_bytes + info_header_bytes + 4 * layout.palette.size();
  // The zeros are relied on: they are the line padding, the compression field at 30 (bi_rgb) and
  // the reserved words, and the indexed pixels below are ORed into them.
  std::vector<uint8_t> file(bits_offset + stride * height, 0);
  auto put = [&file](size_t offset, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(0, 0x4D42, 2);  // "BM"
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, static_cast<uint32_t>(bits_offset), 4);
  put(14, info_header_bytes, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(layout.top_down ? -height : height), 4);  // positive: bottom-up
  put(26, 1, 2);                                                           // one plane
  put(28, static_cast<uint32_t>(bits), 2);
  put(34, static_cast<uint32_t>(stride * height), 4);
  put(38, layout.pixels_per_metre, 4);
  put(42, layout.pixels_per_metre, 4);
  put(46, static_cast<uint32_t>(layout.palette.size()), 4);  // colours used; all of them important
  for (size_t i = 0; i < layout.palette.size(); ++i)
    put(file_header_bytes + info_header_bytes + 4 * i, layout.palette[i], 4);  // blue, green, red, 0
  for (int row = 0; row < height; ++row) {
    size_t line = bits_offset + stride * (layout.top_down ? row : height - 1 - row);
    for (int x = 0; x < width; ++x) {
      uint32_t value = pixels[static_cast<size_t>(row) * width + x];
      if (bits >= 24) {
        // At 24 bits the top byte of the value is dropped; at 32 bits it is stored as given.
        put(line + static_cast<size_t>(x) * (bits / 8), value, bits / 8);  // blue first
      } else {
        // Pixels fill each byte from its high bits down.
        size_t bit = static_cast<size_t>(x) * bits;
        // At 4 bits, indices 5 and 10 make 0x50 and then 0x5A. An index must fit in its bits, or
        // it would spill into the pixel to its left.
        file[line + bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
      }
    }
  }
  return file;
}

bool bitmap_file_save(const char* path, const uint32_t* pixels, int width, int height,
                      const BitmapLayout& layout) {
  std::vector<uint8_t> bytes = bitmap_file_write(pixels, width, height, layout);
  // The bytes are complete before the open, which empties a file already there.
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; it also flushes
  // buffered bytes, so its own failure counts.
  return std::fclose(file) == 0 && written;
}
