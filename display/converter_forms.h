// The eight converters in each processor's form, as rows indexed by pixel
// format. The published display_convert_* names dispatch through the row set
// of the fastest form this processor runs, chosen once at first use.
#pragma once

#include "display/converters.h"

#include <span>

enum class ConverterFormat : int { copy32, swap32, rgb24, bgr24, rgb565, bgr565, rgb555, bgr555, count };

constexpr int converter_format_count = static_cast<int>(ConverterFormat::count);
using ConverterForms = LineConverter[converter_format_count];

// The converter of one format in a row of forms.
inline LineConverter form_of(const LineConverter* forms, ConverterFormat format) {
  return forms[static_cast<int>(format)];
}

// How the packed 16-bit forms build a value, shifted up by `shift`, in each
// 32-bit lane: the top five bits of red (19-23) and blue (3-7) are moved by
// one multiply-add of the pixel's 16-bit halves, with the factor for the low
// half (blue) in the low 16 bits of `multipliers` and for the high half (red)
// in its high 16 bits, and green's top bits are or-ed in where they stand.
struct SixteenBitLayout {
  uint32_t multipliers;
  uint32_t green_mask;
  int shift;
};
// value << 5: red x 8192 = (R >> 3) << 16, blue x 4 = (B >> 3) << 5, green
// bits 10-15 = (G >> 2) << 10; blue-high swaps the two factors.
constexpr SixteenBitLayout layout_rgb565{0x20000004, 0xFC00, 5};
constexpr SixteenBitLayout layout_bgr565{0x00042000, 0xFC00, 5};
// value << 6: red x 8192 = (R >> 3) << 16, blue x 8 = (B >> 3) << 6, green
// bits 11-15 = (G >> 3) << 11; blue-high swaps the two factors.
constexpr SixteenBitLayout layout_rgb555{0x20000008, 0xF800, 6};
constexpr SixteenBitLayout layout_bgr555{0x00082000, 0xF800, 6};
// 0x00F800F8: the top five bits of red and of blue.
constexpr uint32_t red_blue_top_bits = 0x00F800F8;

// Pixel by pixel: the reference and the form for any processor.
extern const ConverterForms converter_forms_per_pixel;

#if defined(__x86_64__) || defined(__i386__)
// 128-bit packed integers; every x86-64 has them, an i686 is asked at run time.
extern const ConverterForms converter_forms_sse2;
// 256-bit packed integers, where the processor and the system support them.
extern const ConverterForms converter_forms_avx2;
#endif

// A form of the eight converters by name, for tests and benchmarks.
struct ConverterFormSet {
  const char* name;
  const LineConverter* forms;  // indexed by ConverterFormat
};

// The forms this processor runs, slowest first; the display_convert_* names
// use the last one.
std::span<const ConverterFormSet* const> converter_form_sets();
