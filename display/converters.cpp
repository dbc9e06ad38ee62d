// The eight line converters pixel by pixel, and the choice of converter by a
// surface's pixel format.
#include "display/converter_forms.h"

namespace {

// Channels of a source pixel 0x??RRGGBB; bits 24-31 play no part.
constexpr uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
constexpr uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t blue(uint32_t p) { return p & 0xFF; }

// Destination values; a value of n bytes is stored low byte first.
constexpr uint32_t copy32(uint32_t p) { return p; }
constexpr uint32_t swap32(uint32_t p) { return blue(p) << 16 | green(p) << 8 | red(p); }
constexpr uint32_t rgb24(uint32_t p) { return p & 0xFFFFFF; }  // bytes B, G, R
constexpr uint32_t bgr24(uint32_t p) { return swap32(p); }     // bytes R, G, B
constexpr uint32_t rgb565(uint32_t p) { return (red(p) >> 3) << 11 | (green(p) >> 2) << 5 | blue(p) >> 3; }
constexpr uint32_t bgr565(uint32_t p) { return (blue(p) >> 3) << 11 | (green(p) >> 2) << 5 | red(p) >> 3; }
constexpr uint32_t rgb555(uint32_t p) { return (red(p) >> 3) << 10 | (green(p) >> 3) << 5 | blue(p) >> 3; }
constexpr uint32_t bgr555(uint32_t p) { return (blue(p) >> 3) << 10 | (green(p) >> 3) << 5 | red(p) >> 3; }

// One line: each pixel's value as `bytes` bytes, low first, packed with no
// gaps; bytewise stores suit any destination address. A count <= 0 writes nothing.
template <int bytes, uint32_t (*value)(uint32_t)>
void convert_line(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i, out += bytes) {
    const uint32_t v = value(source[i]);
    for (int b = 0; b < bytes; ++b) out[b] = static_cast<uint8_t>(v >> (8 * b));
  }
}

}  // namespace

void display_convert_copy32_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<4, copy32>(s, d, n); }
void display_convert_swap32_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<4, swap32>(s, d, n); }
void display_convert_rgb24_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<3, rgb24>(s, d, n); }
void display_convert_bgr24_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<3, bgr24>(s, d, n); }
void display_convert_rgb565_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<2, rgb565>(s, d, n); }
void display_convert_bgr565_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<2, bgr565>(s, d, n); }
void display_convert_rgb555_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<2, rgb555>(s, d, n); }
void display_convert_bgr555_per_pixel(const uint32_t* s, void* d, int32_t n) { convert_line<2, bgr555>(s, d, n); }

const ConverterForms converter_forms_per_pixel = {
    display_convert_copy32_per_pixel, display_convert_swap32_per_pixel,
    display_convert_rgb24_per_pixel,  display_convert_bgr24_per_pixel,
    display_convert_rgb565_per_pixel, display_convert_bgr565_per_pixel,
    display_convert_rgb555_per_pixel, display_convert_bgr555_per_pixel,
};

namespace {

// A surface format that has a converter: bit count and exact channel masks.
struct FormatRow {
  uint32_t bits, red_mask, green_mask, blue_mask;
  LineConverter converter;
};

constexpr FormatRow format_rows[] = {
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, display_convert_copy32},
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, display_convert_swap32},
    {24, 0x00FF0000, 0x0000FF00, 0x000000FF, display_convert_rgb24},
    {24, 0x000000FF, 0x0000FF00, 0x00FF0000, display_convert_bgr24},
    {16, 0xF800, 0x07E0, 0x001F, display_convert_rgb565},
    {16, 0x001F, 0x07E0, 0xF800, display_convert_bgr565},
    {16, 0x7C00, 0x03E0, 0x001F, display_convert_rgb555},  // 15-bit modes report 16 bits
    {16, 0x001F, 0x03E0, 0x7C00, display_convert_bgr555},
};

}  // namespace

LineConverter display_choose_converter(uint32_t bits, uint32_t red_mask, uint32_t green_mask,
                                       uint32_t blue_mask) {
  for (const FormatRow& row : format_rows) {
    if (row.bits == bits && row.red_mask == red_mask && row.green_mask == green_mask &&
        row.blue_mask == blue_mask) {
      return row.converter;
    }
  }
  return nullptr;
}
