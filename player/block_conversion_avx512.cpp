// The full-volume block conversion with 512-bit vectors (AVX-512
// foundation), for x86-64 processors and systems that support them: 32
// values a pass. The narrowing to 16 bits saturates and keeps the values in
// order, and the mask registers mend the values the rounding cannot hold,
// so a pass takes half the steps of the AVX2 form's two.
#include "player/block_conversion.h"

#if defined(__x86_64__)

#include "player/avx512.h"

#include "player/mixer.h"
#include "player/song.h"

namespace player {

namespace {

// Sixteen values rounded to the nearest integer, ties to even, by the
// processor's default conversion, and narrowed to 16 bits with saturation,
// which is the clipping. The conversion gives 0x80000000 for every value it
// cannot hold (|v| >= 2^31, NaN); that saturates right only for negative
// ones, so where the sign is clear it becomes 0x7FFFFFFF.
AVX512 inline __m256i rounded(const float* values) {
  const __m512i bits = _mm512_loadu_si512(values);
  const __m512i r = _mm512_cvtps_epi32(_mm512_castsi512_ps(bits));
  const __mmask16 positive = _mm512_cmpgt_epi32_mask(bits, _mm512_set1_epi32(-1));
  const __mmask16 unheld = _mm512_mask_cmpeq_epi32_mask(positive, r, _mm512_set1_epi32(static_cast<int>(0x80000000u)));
  return _mm512_cvtsepi32_epi16(_mm512_mask_mov_epi32(r, unheld, _mm512_set1_epi32(0x7FFFFFFF)));
}

// |v| of sixteen 16-bit values as 32-bit lanes: 0 - v read as unsigned is
// |v|, 32768 too.
AVX512 inline __m512i magnitudes(__m256i values) {
  return _mm512_cvtepu16_epi32(_mm256_max_epi16(values, _mm256_sub_epi16(_mm256_setzero_si256(), values)));
}

template <bool clearing>
AVX512 uint32_t convert(MixFrame* area, int16_t* out) {
  float* accumulated = &area[0].left;
  __m512i sums = _mm512_setzero_si512();  // lanes: left, right, left, right, ...
  for (int i = 0; i < output_block_values; i += 32) {
    const __m256i low = rounded(accumulated + i);
    const __m256i high = rounded(accumulated + i + 16);
    if constexpr (clearing) {
      _mm512_storeu_ps(accumulated + i, _mm512_setzero_ps());
      _mm512_storeu_ps(accumulated + i + 16, _mm512_setzero_ps());
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), high);
    sums = _mm512_add_epi32(sums, _mm512_add_epi32(magnitudes(low), magnitudes(high)));
  }
  alignas(64) uint32_t lane_sums[16];
  _mm512_store_si512(lane_sums, sums);
  uint32_t left_sum = 0;
  uint32_t right_sum = 0;
  for (int j = 0; j < 16; j += 2) {
    left_sum += lane_sums[j];
    right_sum += lane_sums[j + 1];
  }
  return (left_sum / output_block_frames) << 16 | right_sum / output_block_frames;
}

}  // namespace

const BlockConversion block_conversion_avx512 = {"avx512", convert<false>, convert<true>};

}  // namespace player

#endif
