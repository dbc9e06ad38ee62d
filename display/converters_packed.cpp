// The published converters: each goes to its fastest form on this processor,
// which is chosen once, at the first conversion.
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "display/converter_forms.h"

namespace {

bool runs_everywhere() { return true; }
#if defined(__x86_64__) || defined(__i386__)
// Asked of the processor directly (the compiler's own detection brings a 5 KB
// runtime into the Windows program).
bool runs_sse2() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2);
}
// AVX2 also needs the system to keep the 256-bit registers: OSXSAVE set and
// XCR0 bits 1 and 2 (SSE and AVX state) enabled.
bool runs_avx2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}
#endif

struct Candidate {
  ConverterFormSet set;
  bool (*runs)();
};

// Slowest first.
const Candidate candidates[] = {
    {{"per_pixel", converter_forms_per_pixel}, runs_everywhere},
#if defined(__x86_64__) || defined(__i386__)
    {{"sse2", converter_forms_sse2}, runs_sse2},
    {{"avx2", converter_forms_avx2}, runs_avx2},
#endif
};

struct Available {
  ConverterFormSet sets[std::size(candidates)];
  size_t count;
};

Available find_available() {
  Available available{};
  for (const Candidate& candidate : candidates) {
    if (candidate.runs()) available.sets[available.count++] = candidate.set;
  }
  return available;
}

const LineConverter* chosen() {
  static const LineConverter* const forms = converter_form_sets().back().forms;
  return forms;
}

}  // namespace

std::span<const ConverterFormSet> converter_form_sets() {
  static const Available available = find_available();
  return {available.sets, available.count};
}

void display_convert_copy32(const uint32_t* s, void* d, int32_t n) { chosen()[format_copy32](s, d, n); }
void display_convert_swap32(const uint32_t* s, void* d, int32_t n) { chosen()[format_swap32](s, d, n); }
void display_convert_rgb24(const uint32_t* s, void* d, int32_t n) { chosen()[format_rgb24](s, d, n); }
void display_convert_bgr24(const uint32_t* s, void* d, int32_t n) { chosen()[format_bgr24](s, d, n); }
void display_convert_rgb565(const uint32_t* s, void* d, int32_t n) { chosen()[format_rgb565](s, d, n); }
void display_convert_bgr565(const uint32_t* s, void* d, int32_t n) { chosen()[format_bgr565](s, d, n); }
void display_convert_rgb555(const uint32_t* s, void* d, int32_t n) { chosen()[format_rgb555](s, d, n); }
void display_convert_bgr555(const uint32_t* s, void* d, int32_t n) { chosen()[format_bgr555](s, d, n); }
