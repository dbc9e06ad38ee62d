// The eight converters in each processor's form, as rows indexed by pixel
// format. The published display_convert_* names dispatch through the row set
// of the fastest form this processor runs, chosen once at first use.
#pragma once

#include "display/converters.h"

enum ConverterFormat : int {
  format_copy32,
  format_swap32,
  format_rgb24,
  format_bgr24,
  format_rgb565,
  format_bgr565,
  format_rgb555,
  format_bgr555,
  format_count
};

using ConverterForms = LineConverter[format_count];

// Pixel by pixel: the reference and the form for any processor.
extern const ConverterForms converter_forms_per_pixel;

#if defined(__x86_64__) || defined(__i386__)
// 128-bit packed integers; every x86-64 has them, an i686 is asked at run time.
extern const ConverterForms converter_forms_sse2;
// 256-bit packed integers, where the processor and the system support them.
extern const ConverterForms converter_forms_avx2;
#endif

// The row set that the display_convert_* names use on this processor.
const LineConverter* converter_forms_chosen();
