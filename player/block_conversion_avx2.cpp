// The full-volume block conversion with 256-bit vectors (AVX2), for x86-64
// processors and systems that support them: sixteen values a pass, the same
// steps as the SSE2 form's eight.
#include "player/block_conversion.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "player/mixer.h"
#include "player/song.h"

namespace player {

#define AVX2 __attribute__((target("avx2")))

namespace {

// Eight values rounded to the nearest integer, ties to even, by the
// processor's default conversion. It gives 0x80000000 for every value it
// cannot hold (|v| >= 2^31, NaN), which clips right only for negative ones:
// where the sign is clear it becomes 0x7FFFFFFF, so that each value clips to
// the side its sign says.
AVX2 inline __m256i rounded(const float* values) {
  const __m256 v = _mm256_loadu_ps(values);
  const __m256i r = _mm256_cvtps_epi32(v);
  const __m256i unheld = _mm256_cmpeq_epi32(r, _mm256_set1_epi32(static_cast<int>(0x80000000u)));
  const __m256i negative = _mm256_srai_epi32(_mm256_castps_si256(v), 31);
  return _mm256_xor_si256(r, _mm256_andnot_si256(negative, unheld));
}

// Packing to 16 bits saturates, which is the clipping; it packs within each
// 128-bit half, and the 64-bit permute puts the values back in order. 0 - v
// in 16 bits read as unsigned is |v|, 32768 too.
template <bool clearing>
AVX2 uint32_t convert(MixFrame* area, int16_t* out) {
  constexpr int frame_order = 0xD8;  // 64-bit elements 0 2 1 3
  float* accumulated = &area[0].left;
  const __m256i zero = _mm256_setzero_si256();
  __m256i sums = zero;  // lanes: left, right, left, right, ...
  for (int i = 0; i < output_block_values; i += 16) {
    const __m256i values =
        _mm256_permute4x64_epi64(_mm256_packs_epi32(rounded(accumulated + i), rounded(accumulated + i + 8)), frame_order);
    if constexpr (clearing) {
      _mm256_storeu_ps(accumulated + i, _mm256_setzero_ps());
      _mm256_storeu_ps(accumulated + i + 8, _mm256_setzero_ps());
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), values);
    const __m256i magnitudes = _mm256_max_epi16(values, _mm256_sub_epi16(zero, values));
    sums = _mm256_add_epi32(sums, _mm256_add_epi32(_mm256_unpacklo_epi16(magnitudes, zero),
                                                   _mm256_unpackhi_epi16(magnitudes, zero)));
  }
  alignas(32) uint32_t lane_sums[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_sums), sums);
  const uint32_t left_sum = lane_sums[0] + lane_sums[2] + lane_sums[4] + lane_sums[6];
  const uint32_t right_sum = lane_sums[1] + lane_sums[3] + lane_sums[5] + lane_sums[7];
  return (left_sum / output_block_frames) << 16 | right_sum / output_block_frames;
}

}  // namespace

const BlockConversion block_conversion_avx2 = {"avx2", convert<false>, convert<true>};

}  // namespace player

#endif
