// The pixel formats the emulated driver can give a surface, and reading and
// writing single pixels through their masks.
#include <bit>
#include <cstring>
#include <iterator>

#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

// Indexed by PlatformFormat. rgb24 keeps blue in its first byte: its red mask
// 0xFF0000 is that of a little-endian value.
const FormatInfo formats[] = {
    {"none", 0, false, 0, 0, 0},
    {"rgb32", 4, true, 0xFF0000, 0x00FF00, 0x0000FF},
    {"bgr32", 4, true, 0x0000FF, 0x00FF00, 0xFF0000},
    {"rgb24", 3, true, 0xFF0000, 0x00FF00, 0x0000FF},
    {"bgr24", 3, true, 0x0000FF, 0x00FF00, 0xFF0000},
    {"rgb565", 2, true, 0xF800, 0x07E0, 0x001F},
    {"bgr565", 2, true, 0x001F, 0x07E0, 0xF800},
    {"rgb555", 2, true, 0x7C00, 0x03E0, 0x001F},
    {"bgr555", 2, true, 0x001F, 0x03E0, 0x7C00},
    // The palette holds the 3-3-2 colours, so an index reads back like a 3-3-2 value.
    {"palette8", 1, false, 0xE0, 0x1C, 0x03},
    {"rgb444", 2, true, 0x0F00, 0x00F0, 0x000F},
};

// An 8-bit channel narrowed into a mask: keep its top bits.
uint32_t channel_encode(uint32_t channel, DWORD mask) {
  if (mask == 0) return 0;
  int width = std::popcount(mask);
  return ((channel >> (8 - width)) << std::countr_zero(mask)) & mask;
}

// A channel of a mask widened to 8 bits by repeating its bits from the top
// (5-bit 31 gives 255, not 248).
uint32_t channel_decode(uint32_t value, DWORD mask) {
  if (mask == 0) return 0;
  int width = std::popcount(mask);
  uint32_t channel = (value & mask) >> std::countr_zero(mask);
  uint32_t wide = 0;
  for (int shift = 8 - width; shift > -width; shift -= width)
    wide |= shift >= 0 ? channel << shift : channel >> -shift;
  return wide & 0xFF;
}

}  // namespace

const FormatInfo& stand_in::format_info(PlatformFormat format) {
  unsigned index = static_cast<unsigned>(format);
  return formats[index < std::size(formats) ? index : 0];
}

PlatformFormat stand_in::format_by_name(const char* name, int length) {
  for (unsigned i = 1; i < std::size(formats); ++i)
    if (std::strlen(formats[i].name) == static_cast<size_t>(length) &&
        std::strncmp(formats[i].name, name, length) == 0)
      return static_cast<PlatformFormat>(i);
  return PlatformFormat::none;
}

uint32_t stand_in::format_encode(PlatformFormat format, uint32_t rgb) {
  const FormatInfo& f = format_info(format);
  return channel_encode((rgb >> 16) & 0xFF, f.red) | channel_encode((rgb >> 8) & 0xFF, f.green) |
         channel_encode(rgb & 0xFF, f.blue);
}

uint32_t stand_in::format_decode(PlatformFormat format, uint32_t value) {
  const FormatInfo& f = format_info(format);
  return channel_decode(value, f.red) << 16 | channel_decode(value, f.green) << 8 |
         channel_decode(value, f.blue);
}

uint32_t stand_in::pixel_load(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint32_t>(at[i]) << (8 * i);  // little-endian
  return value;
}

void stand_in::pixel_store(uint8_t* at, int bytes, uint32_t value) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void stand_in::format_describe(PlatformFormat format, DDPIXELFORMAT* out) {
  const FormatInfo& f = format_info(format);
  std::memset(out, 0, sizeof *out);
  out->dwSize = sizeof *out;
  out->dwFlags = f.rgb ? DDPF_RGB : DDPF_PALETTEINDEXED8;
  out->dwRGBBitCount = 8 * f.bytes;
  if (f.rgb) {
    out->dwRBitMask = f.red;
    out->dwGBitMask = f.green;
    out->dwBBitMask = f.blue;
  }
}
