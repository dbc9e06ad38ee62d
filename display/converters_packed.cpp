// The published converters: each goes to its fastest form on this processor,
// which is chosen once, at the first conversion.
#include <iterator>

#include "platform/processor.h"

#include "display/converter_forms.h"

namespace {

// Collects the converter sets whose processor test passes and sends each display_convert_* call to
// the last of them. The candidates are walked in table order, so the list stays slowest first and
// its last entry is the fastest. The per-pixel set carries this always-true test, which keeps the
// list from being empty and back() valid.
bool runs_everywhere() { return true; }

struct Candidate {
  ConverterFormSet set;
  bool (*runs)();
};

// Slowest first.
const Candidate candidates[] = {
    {{"per_pixel", converter_forms_per_pixel}, runs_everywhere},
#if defined(__x86_64__) || defined(__i386__)
    {{"sse2", converter_forms_sse2}, processor_has_sse2},
    {{"avx2", converter_forms_avx2}, processor_has_avx2},
#endif
};

struct Available {
  // Room for all candidates; just the first count entries are filled, and the rest stay null.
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
  // Set at the first conversion; later calls skip the list and reuse the pointer.
  static const LineConverter* const forms = converter_form_sets().back().forms;
  return forms;
}

}  // namespace

std::span<const ConverterFormSet> converter_form_sets() {
  static const Available available = find_available();
  // The span points into the static object, so callers may keep it after the call.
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
