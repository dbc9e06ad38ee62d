// The converters with 128-bit packed integers (SSE2): whole steps of pixels,
// then the rest pixel by pixel with the same formula. Built as target("sse2")
// functions so that an i686 build without -msse2 has them too, chosen only
// where the processor reports SSE2.
#include "display/converter_forms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#define SSE2 __attribute__((target("sse2")))

namespace {

SSE2 inline __m128i load(const uint32_t* source) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
}
SSE2 inline void store(uint8_t* destination, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), v);
}
SSE2 inline __m128i splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

// Whole steps of `group` pixels, each written as group x bytes, then the
// remaining pixels through the per-pixel form. A count <= 0 writes nothing.
template <int group, int bytes, void (*step)(const uint32_t*, uint8_t*), LineConverter rest>
SSE2 void packed_line(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t done = 0;
  for (; count - done >= group; done += group) step(source + done, out + std::ptrdiff_t{bytes} * done);
  rest(source + done, out + std::ptrdiff_t{bytes} * done, count - done);
}

// 16 pixels = one 64-byte block: four loads, then four stores.
SSE2 void copy_block(const uint32_t* s, uint8_t* d) {
  const __m128i a = load(s), b = load(s + 4), c = load(s + 8), e = load(s + 12);
  store(d, a);
  store(d + 16, b);
  store(d + 32, c);
  store(d + 48, e);
}

// 0x00BBGGRR from 0x??RRGGBB in each lane: shuffle control 0xB1 = words
// (1, 0, 3, 2) exchanges each pixel's halves, bringing red to bits 0-7 and
// blue to bits 16-23; green stays where it was; bits 24-31 end up zero.
SSE2 inline __m128i swap_red_blue(__m128i p) {
  const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xB1), 0xB1);
  return _mm_or_si128(_mm_and_si128(halves, splat(0x00FF00FF)), _mm_and_si128(p, splat(0x0000FF00)));
}

SSE2 void swap_step(const uint32_t* s, uint8_t* d) {
  const __m128i a = load(s), b = load(s + 4);
  store(d, swap_red_blue(a));
  store(d + 16, swap_red_blue(b));
}

// The low three bytes of 4 pixels as two 6-byte runs, in bytes 0-5 and 8-13
// (bytes 6-7 and 14-15 zero): per 64-bit half, the even pixel's bytes 0-2
// stay and the odd pixel's bytes 4-6 move down by 8 bits to 3-5.
SSE2 inline __m128i three_byte_runs(__m128i p) {
  const __m128i even = _mm_and_si128(p, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF));
  const __m128i odd = _mm_and_si128(p, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0));
  return _mm_or_si128(even, _mm_srli_epi64(odd, 8));
}

// 16 pixels into 48 bytes. The first 12 pixels go as six 8-byte stores 6
// bytes apart, each one's two zero bytes overwritten by the next; the last 4
// have their runs joined into 12 bytes (the high run down by 2 bytes, to 6-11),
// stored as 8 and 4 bytes, so that nothing lands past the step.
template <__m128i (*arrange)(__m128i)>
SSE2 void three_byte_step(const uint32_t* s, uint8_t* d) {
  for (int group = 0; group < 3; ++group) {
    const __m128i runs = three_byte_runs(arrange(load(s + 4 * group)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12 * group), runs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12 * group + 6), _mm_unpackhi_epi64(runs, runs));
  }
  const __m128i runs = three_byte_runs(arrange(load(s + 12)));
  const __m128i joined = _mm_or_si128(_mm_move_epi64(runs), _mm_slli_si128(_mm_srli_si128(runs, 8), 6));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 36), joined);
  const int32_t last_four = _mm_cvtsi128_si32(_mm_srli_si128(joined, 8));
  std::memcpy(d + 44, &last_four, 4);
}

SSE2 inline __m128i as_is(__m128i p) { return p; }

// A 16-bit value in each 32-bit lane, sign-extended so that the signed pack
// keeps all 16 bits.
template <SixteenBitLayout layout>
SSE2 inline __m128i sixteen_bits(__m128i p) {
  const __m128i red_blue = _mm_and_si128(p, splat(red_blue_top_bits));
  const __m128i shifted =
      _mm_or_si128(_mm_madd_epi16(red_blue, splat(layout.multipliers)), _mm_and_si128(p, splat(layout.green_mask)));
  // Up to bits 16-31, then down with the sign.
  return _mm_srai_epi32(_mm_slli_epi32(shifted, 16 - layout.shift), 16);
}

template <__m128i (*value)(__m128i)>
SSE2 void sixteen_bit_step(const uint32_t* s, uint8_t* d) {
  store(d, _mm_packs_epi32(value(load(s)), value(load(s + 4))));
}

}  // namespace

const ConverterForms converter_forms_sse2 = {
    packed_line<16, 4, copy_block, display_convert_copy32_per_pixel>,
    packed_line<8, 4, swap_step, display_convert_swap32_per_pixel>,
    packed_line<16, 3, three_byte_step<as_is>, display_convert_rgb24_per_pixel>,
    packed_line<16, 3, three_byte_step<swap_red_blue>, display_convert_bgr24_per_pixel>,
    packed_line<8, 2, sixteen_bit_step<sixteen_bits<layout_rgb565>>, display_convert_rgb565_per_pixel>,
    packed_line<8, 2, sixteen_bit_step<sixteen_bits<layout_bgr565>>, display_convert_bgr565_per_pixel>,
    packed_line<8, 2, sixteen_bit_step<sixteen_bits<layout_rgb555>>, display_convert_rgb555_per_pixel>,
    packed_line<8, 2, sixteen_bit_step<sixteen_bits<layout_bgr555>>, display_convert_bgr555_per_pixel>,
};

#endif
