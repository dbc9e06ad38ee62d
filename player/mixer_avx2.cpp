// The frame loops with 256-bit vectors (AVX2), for processors and systems
// that support them: eight frames a pass, the sample pairs fetched by one
// gather, then the rest through the portable loops. Each lane does the
// portable loop's operations in its order, so the sums are the same bit for
// bit. (No FMA: a fused multiply-add would round differently.) The compiler
// clears the upper register halves on leaving each target("avx2") function.
#include "player/mixer_forms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define AVX2 __attribute__((target("avx2")))

namespace {

// The positions of eight frames in 32-bit halves: whole frames and fractions.
struct Lanes {
  __m256i whole;
  __m256i fraction;
};

AVX2 inline __m256i splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline int high(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v >> 32)); }
inline int low(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }

AVX2 inline Lanes lanes_from(uint64_t q, uint64_t step) {
  uint64_t p[8];
  for (uint64_t& at : p) {
    at = q;
    q += step;
  }
  return {_mm256_setr_epi32(high(p[0]), high(p[1]), high(p[2]), high(p[3]), high(p[4]), high(p[5]), high(p[6]),
                            high(p[7])),
          _mm256_setr_epi32(low(p[0]), low(p[1]), low(p[2]), low(p[3]), low(p[4]), low(p[5]), low(p[6]), low(p[7]))};
}

// Adds the eight-frame step to every lane, the fraction's carry into the whole.
AVX2 inline void advance(Lanes* l, const Lanes& step) {
  __m256i fraction = _mm256_add_epi32(l->fraction, step.fraction);
  // The sum wrapped where it is below the step: max(sum, step) != sum.
  __m256i kept = _mm256_cmpeq_epi32(_mm256_max_epu32(fraction, step.fraction), fraction);  // -1: no carry
  l->whole = _mm256_add_epi32(_mm256_add_epi32(l->whole, step.whole), _mm256_add_epi32(kept, splat(1)));
  l->fraction = fraction;
}

AVX2 inline __m256 interpolate(const int16_t* data, const Lanes& l) {
  constexpr float fraction_unit = 1.0f / 2147483648.0f;  // 2^-31: one unit of the 31-bit fraction
  // One 32-bit load at data + p (scale 2: bytes per value): data[p] low, data[p + 1] high.
  __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(data), l.whole, 2);
  __m256i first = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);  // sign-extended low halves
  __m256i second = _mm256_srai_epi32(pairs, 16);
  __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(l.fraction, 1)), _mm256_set1_ps(fraction_unit));
  return _mm256_add_ps(_mm256_cvtepi32_ps(first), _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(second, first)), t));
}

// out += value x gain over four frames (eight floats).
AVX2 inline void add_to(MixFrame* out, __m256 value, __m256 gain) {
  float* at = &out->left;
  _mm256_storeu_ps(at, _mm256_add_ps(_mm256_loadu_ps(at), _mm256_mul_ps(value, gain)));
}

template <bool ramp>
AVX2 uint64_t mix(MixFrame* out, uint32_t frames, const int16_t* data, uint64_t q, uint64_t step,
                  const MixFrame* gains) {
  constexpr uint32_t lanes = 8;
  uint32_t n = 0;
  if (frames >= lanes) {
    Lanes at = lanes_from(q, step);
    const Lanes step8 = {splat(static_cast<uint32_t>(high(step * lanes))), splat(static_cast<uint32_t>(low(step * lanes)))};
    const float l = gains->left, r = gains->right;
    const __m256 steady_gain = _mm256_setr_ps(l, r, l, r, l, r, l, r);
    const __m256i first_four = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);  // each frame's value for left and right
    const __m256i last_four = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    for (; n + lanes <= frames; n += lanes) {
      __m256 x = interpolate(data, at);
      add_to(out + n, _mm256_permutevar8x32_ps(x, first_four), ramp ? _mm256_loadu_ps(&gains[n].left) : steady_gain);
      add_to(out + n + 4, _mm256_permutevar8x32_ps(x, last_four),
             ramp ? _mm256_loadu_ps(&gains[n + 4].left) : steady_gain);
      advance(&at, step8);
    }
    q += step * n;
  }
  MixRun rest = ramp ? mixer_form_scalar.ramp : mixer_form_scalar.steady;
  return rest(out + n, frames - n, data, q, step, ramp ? gains + n : gains);
}

}  // namespace

const MixerForm mixer_form_avx2 = {"avx2", mix<false>, mix<true>};

#endif
