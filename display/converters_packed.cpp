// The published converters: each goes to its fastest form on this processor,
// which is chosen once, at the first conversion.
#include "display/converter_forms.h"

namespace {

const LineConverter* forms_for_this_processor() {
  return converter_forms_per_pixel;
}

}  // namespace

const LineConverter* converter_forms_chosen() {
  static const LineConverter* const chosen = forms_for_this_processor();
  return chosen;
}

void display_convert_copy32(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_copy32](s, d, n); }
void display_convert_swap32(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_swap32](s, d, n); }
void display_convert_rgb24(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_rgb24](s, d, n); }
void display_convert_bgr24(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_bgr24](s, d, n); }
void display_convert_rgb565(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_rgb565](s, d, n); }
void display_convert_bgr565(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_bgr565](s, d, n); }
void display_convert_rgb555(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_rgb555](s, d, n); }
void display_convert_bgr555(const uint32_t* s, void* d, int32_t n) { converter_forms_chosen()[format_bgr555](s, d, n); }
