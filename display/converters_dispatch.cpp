// The published converters: each goes to its fastest form on this processor,
// which is chosen once, at the first conversion.
#include "platform/processor.h"

#include "display/converter_forms.h"

namespace {

// Forwards each display_convert_* call to the entry for its pixel format in the row set that
// Choice::in_use() returns. The candidates table pairs each row set with a processor test, and its
// order carries meaning. The x86 entries stand under the same architecture condition as their
// definitions, so a build for another processor has the per-pixel set alone.
const ConverterFormSet per_pixel{"per_pixel", converter_forms_per_pixel};
#if defined(__x86_64__) || defined(__i386__)
const ConverterFormSet sse2{"sse2", converter_forms_sse2};
const ConverterFormSet avx2{"avx2", converter_forms_avx2};
#endif

// Slowest first.
const FormCandidate<const ConverterFormSet*> candidates[] = {
    {&per_pixel, processor_runs_any},
#if defined(__x86_64__) || defined(__i386__)
    {&sse2, processor_has_sse2},
    {&avx2, processor_has_avx2},
#endif
};

using Choice = FormChoice<candidates>;

// Points at the first converter of the set in use, so the result must be indexed by
// ConverterFormat, as form_of does.
const LineConverter* chosen() { return Choice::in_use()->forms; }

}  // namespace

std::span<const ConverterFormSet* const> converter_form_sets() { return Choice::available(); }

// The set is looked up once per line, not per pixel. A count of zero or less passes through
// unchanged and writes nothing in any form.
void display_convert_copy32(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::copy32)(s, d, n); }
void display_convert_swap32(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::swap32)(s, d, n); }
void display_convert_rgb24(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::rgb24)(s, d, n); }
void display_convert_bgr24(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::bgr24)(s, d, n); }
void display_convert_rgb565(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::rgb565)(s, d, n); }
void display_convert_bgr565(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::bgr565)(s, d, n); }
void display_convert_rgb555(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::rgb555)(s, d, n); }
void display_convert_bgr555(const uint32_t* s, void* d, int32_t n) { form_of(chosen(), ConverterFormat::bgr555)(s, d, n); }
