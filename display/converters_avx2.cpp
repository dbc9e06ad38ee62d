// The converters with 256-bit packed integers (AVX2), for processors and
// systems that support them: whole steps of pixels, then the rest pixel by
// pixel with the same formula. The compiler clears the upper register halves
// (vzeroupper) on leaving each target("avx2") function.
#include "display/converter_forms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#define AVX2 __attribute__((target("avx2")))

namespace {

AVX2 inline __m256i load(const uint32_t* source) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
}
AVX2 inline void store(uint8_t* destination, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), v);
}
AVX2 inline __m256i splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// Whole steps of `group` pixels, each written as group x bytes, then the
// remaining pixels through the per-pixel form. A count <= 0 writes nothing.
template <int group, int bytes, void (*step)(const uint32_t*, uint8_t*), LineConverter rest>
AVX2 void packed_line(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t done = 0;
  for (; count - done >= group; done += group) step(source + done, out + std::ptrdiff_t{bytes} * done);
  rest(source + done, out + std::ptrdiff_t{bytes} * done, count - done);
}

// 32 pixels = two 64-byte blocks: four loads, then four stores.
AVX2 void copy_blocks(const uint32_t* s, uint8_t* d) {
  const __m256i a = load(s), b = load(s + 8), c = load(s + 16), e = load(s + 24);
  store(d, a);
  store(d + 32, b);
  store(d + 64, c);
  store(d + 96, e);
}

// Byte shuffles within each 128-bit half (-1 gives a zero byte): pixel k of
// the half is bytes 4k..4k+3 of the source.
AVX2 inline __m256i shuffle_control(int8_t b0, int8_t b1, int8_t b2, int8_t b3, int8_t b4, int8_t b5,
                                    int8_t b6, int8_t b7, int8_t b8, int8_t b9, int8_t b10, int8_t b11,
                                    int8_t b12, int8_t b13, int8_t b14, int8_t b15) {
  return _mm256_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15,  //
                          b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
}

// 0x00BBGGRR from 0x??RRGGBB: bytes 2, 1, 0 and a zero for each pixel.
AVX2 inline __m256i swapped(__m256i p) {
  return _mm256_shuffle_epi8(p, shuffle_control(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1));
}

AVX2 void swap_step(const uint32_t* s, uint8_t* d) {
  const __m256i a = load(s), b = load(s + 8);
  store(d, swapped(a));
  store(d + 32, swapped(b));
}

// Bytes B, G, R or R, G, B of each pixel, 12 bytes at the start of each half.
AVX2 inline __m256i bytes_bgr(__m256i p) {
  return _mm256_shuffle_epi8(p, shuffle_control(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}
AVX2 inline __m256i bytes_rgb(__m256i p) {
  return _mm256_shuffle_epi8(p, shuffle_control(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// 32 pixels into 96 bytes as three full stores. Each 8 pixels give six
// 4-byte words (0-2 and 4-6 after the shuffle); one permutation moves them to
// where the stores need them, and neighbours are blended word by word.
template <__m256i (*arrange)(__m256i)>
AVX2 void three_byte_step(const uint32_t* s, uint8_t* d) {
  const __m256i a = _mm256_permutevar8x32_epi32(arrange(load(s)), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
  const __m256i b = _mm256_permutevar8x32_epi32(arrange(load(s + 8)), _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1));
  const __m256i c = _mm256_permutevar8x32_epi32(arrange(load(s + 16)), _mm256_setr_epi32(5, 6, 0, 0, 0, 1, 2, 4));
  const __m256i e = _mm256_permutevar8x32_epi32(arrange(load(s + 24)), _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6));
  // Output words 0-5 of each 8 pixels now stand: a's at 0-5; b's 2-5 at 0-3
  // and 0-1 at 6-7; c's 4-5 at 0-1 and 0-3 at 4-7; e's at 2-7.
  store(d, _mm256_blend_epi32(a, b, 0xC0));       // 0xC0: words 6-7 from b
  store(d + 32, _mm256_blend_epi32(b, c, 0xF0));  // 0xF0: words 4-7 from c
  store(d + 64, _mm256_blend_epi32(c, e, 0xFC));  // 0xFC: words 2-7 from e
}

// A 16-bit value in each 32-bit lane.
template <SixteenBitLayout layout>
AVX2 inline __m256i sixteen_bits(__m256i p) {
  const __m256i red_blue = _mm256_and_si256(p, splat(red_blue_top_bits));
  const __m256i shifted =
      _mm256_or_si256(_mm256_madd_epi16(red_blue, splat(layout.multipliers)), _mm256_and_si256(p, splat(layout.green_mask)));
  return _mm256_srli_epi32(shifted, layout.shift);
}

// 16 pixels: the unsigned pack (exact, every value fits) interleaves the two
// sources by 128-bit halves; 0xD8 = quarters (0, 2, 1, 3) puts them in order.
template <__m256i (*value)(__m256i)>
AVX2 void sixteen_bit_step(const uint32_t* s, uint8_t* d) {
  store(d, _mm256_permute4x64_epi64(_mm256_packus_epi32(value(load(s)), value(load(s + 8))), 0xD8));
}

}  // namespace

const ConverterForms converter_forms_avx2 = {
    packed_line<32, 4, copy_blocks, display_convert_copy32_per_pixel>,
    packed_line<16, 4, swap_step, display_convert_swap32_per_pixel>,
    packed_line<32, 3, three_byte_step<bytes_bgr>, display_convert_rgb24_per_pixel>,
    packed_line<32, 3, three_byte_step<bytes_rgb>, display_convert_bgr24_per_pixel>,
    packed_line<16, 2, sixteen_bit_step<sixteen_bits<layout_rgb565>>, display_convert_rgb565_per_pixel>,
    packed_line<16, 2, sixteen_bit_step<sixteen_bits<layout_bgr565>>, display_convert_bgr565_per_pixel>,
    packed_line<16, 2, sixteen_bit_step<sixteen_bits<layout_rgb555>>, display_convert_rgb555_per_pixel>,
    packed_line<16, 2, sixteen_bit_step<sixteen_bits<layout_bgr555>>, display_convert_bgr555_per_pixel>,
};

#endif
