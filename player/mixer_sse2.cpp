// The frame loops with 128-bit vectors (SSE2): four frames a pass, then the
// rest through the portable loops. Each lane does the portable loop's
// operations in its order, so the sums are the same bit for bit.
#include "player/mixer_forms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstring>

namespace player {

#define SSE2 __attribute__((target("sse2")))

namespace {

// The positions of four frames in 32-bit halves: whole frames and fractions.
struct Lanes {
  __m128i whole;
  __m128i fraction;
};

SSE2 inline __m128i splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline uint32_t high(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
inline uint32_t low(uint64_t v) { return static_cast<uint32_t>(v); }

SSE2 inline Lanes lanes_from(uint64_t q, uint64_t step) {
  uint64_t q1 = q + step, q2 = q1 + step, q3 = q2 + step;
  return {_mm_setr_epi32(high(q), high(q1), high(q2), high(q3)), _mm_setr_epi32(low(q), low(q1), low(q2), low(q3))};
}

// Adds the four-frame step to every lane, the fraction's carry into the whole.
SSE2 inline void advance(Lanes* l, const Lanes& step) {
  const __m128i sign = splat(0x80000000u);  // flipping the sign bit orders unsigned values for a signed compare
  __m128i fraction = _mm_add_epi32(l->fraction, step.fraction);
  __m128i carry = _mm_cmpgt_epi32(_mm_xor_si128(step.fraction, sign), _mm_xor_si128(fraction, sign));  // -1: wrapped
  l->whole = _mm_sub_epi32(_mm_add_epi32(l->whole, step.whole), carry);
  l->fraction = fraction;
}

// data[p] in the low and data[p + 1] in the high half of one 32-bit word.
inline int32_t pair_at(const int16_t* data, uint32_t p) {
  int32_t pair;
  std::memcpy(&pair, data + p, sizeof pair);
  return pair;
}

SSE2 inline __m128 interpolate(const int16_t* data, const Lanes& l) {
  __m128i pairs = _mm_setr_epi32(pair_at(data, static_cast<uint32_t>(_mm_cvtsi128_si32(l.whole))),
                                 pair_at(data, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(l.whole, 1)))),
                                 pair_at(data, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(l.whole, 2)))),
                                 pair_at(data, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(l.whole, 3)))));
  __m128i first = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);  // sign-extended low halves
  __m128i second = _mm_srai_epi32(pairs, 16);
  __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(l.fraction, 1)), _mm_set1_ps(mixer_fraction_unit));
  return _mm_add_ps(_mm_cvtepi32_ps(first), _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(second, first)), t));
}

// out += value x gain over two frames (four floats).
SSE2 inline void add_to(MixFrame* out, __m128 value, __m128 gain) {
  float* at = &out->left;
  _mm_storeu_ps(at, _mm_add_ps(_mm_loadu_ps(at), _mm_mul_ps(value, gain)));
}

// The gains of frames 0 and 1, 2 and 3 of a pass as left-right pairs; the
// pair in the low half of g moves on by change (high half 0) four times.
struct PassGains {
  __m128 first;
  __m128 second;
};

SSE2 inline PassGains ramp_gains(__m128* g, __m128 change) {
  __m128 g1 = _mm_add_ps(*g, change);
  __m128 g2 = _mm_add_ps(g1, change);
  __m128 g3 = _mm_add_ps(g2, change);
  PassGains pass = {_mm_movelh_ps(*g, g1), _mm_movelh_ps(g2, g3)};
  *g = _mm_add_ps(g3, change);
  return pass;
}

template <bool ramp>
SSE2 uint64_t mix(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                  MixFrame change) {
  const int16_t* data = s->data;
  constexpr uint32_t lanes = 4;
  uint32_t n = 0;
  if (frames >= lanes) {
    Lanes at = lanes_from(q, step);
    const Lanes step4 = {splat(high(step * lanes)), splat(low(step * lanes))};
    __m128 g = _mm_setr_ps(gains->left, gains->right, gains->left, gains->right);
    const __m128 g_change = _mm_setr_ps(change.left, change.right, 0.0f, 0.0f);
    for (; n + lanes <= frames; n += lanes) {
      __m128 x = interpolate(data, at);
      PassGains pass = ramp ? ramp_gains(&g, g_change) : PassGains{g, g};
      add_to(out + n, _mm_unpacklo_ps(x, x), pass.first);
      add_to(out + n + 2, _mm_unpackhi_ps(x, x), pass.second);
      advance(&at, step4);
    }
    q += step * n;
    if (ramp) *gains = {_mm_cvtss_f32(g), _mm_cvtss_f32(_mm_shuffle_ps(g, g, 1))};
  }
  MixRun rest = ramp ? mixer_form_scalar.ramp : mixer_form_scalar.steady;
  return rest(out + n, frames - n, s, q, step, gains, change);
}

}  // namespace

const MixerForm mixer_form_sse2 = {"sse2", mix<false>, mix<true>};

}  // namespace player

#endif
