// The frame loops with 512-bit vectors (AVX-512 foundation), for x86-64
// processors and systems that support them: sixteen frames a pass, the
// sample values read from a window of 32 values where the step is below two
// frames and by a gather otherwise, and the last frames of a run in one pass
// more under a mask, the lanes beyond the run neither read nor written. Each
// lane does the portable loop's operations in its order, so the sums are the
// same bit for bit. (No FMA: a fused multiply-add would round differently.
// This processor has them, so the build compiles this file with contraction
// off, and each multiply and add stays apart.)
#include "player/mixer_forms.h"

#if defined(__x86_64__)

#include "player/avx512.h"

#include <algorithm>
#include <cstring>

namespace player {

namespace {

constexpr uint32_t lanes = 16;

// The positions of sixteen frames in 32-bit halves: whole frames and fractions.
struct Lanes {
  __m512i whole;
  __m512i fraction;
};

AVX512 inline __m512i splat(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// Frames 0-7 and 8-15 as 64-bit positions, q + i x step, the products from
// the step's two halves (i x low + (i x high << 32), modulo 2^64); their high
// and low 32-bit halves, taken from both by one permute each, make the whole
// frames and the fractions.
AVX512 inline Lanes lanes_from(uint64_t q, uint64_t step) {
  const __m512i step_low = _mm512_set1_epi64(static_cast<long long>(step & 0xFFFFFFFFu));
  const __m512i step_high = _mm512_set1_epi64(static_cast<long long>(step >> 32));
  const __m512i frame = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i first = _mm512_add_epi64(
      _mm512_set1_epi64(static_cast<long long>(q)),
      _mm512_add_epi64(_mm512_mul_epu32(frame, step_low), _mm512_slli_epi64(_mm512_mul_epu32(frame, step_high), 32)));
  const __m512i second = _mm512_add_epi64(first, _mm512_set1_epi64(static_cast<long long>(8 * step)));
  const __m512i highs = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  const __m512i lows = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return {_mm512_permutex2var_epi32(first, highs, second), _mm512_permutex2var_epi32(first, lows, second)};
}

// Adds the sixteen-frame step to every lane, the fraction's carry into the
// whole: the sum wrapped where it is below the step.
AVX512 inline void advance(Lanes* l, const Lanes& step) {
  const __m512i fraction = _mm512_add_epi32(l->fraction, step.fraction);
  const __mmask16 carry = _mm512_cmplt_epu32_mask(fraction, step.fraction);
  const __m512i whole = _mm512_add_epi32(l->whole, step.whole);
  l->whole = _mm512_mask_add_epi32(whole, carry, whole, splat(1));
  l->fraction = fraction;
}

// Each lane's value at p and the difference to the one at p + 1.
struct Values {
  __m512 first;
  __m512 difference;
};

constexpr uint32_t window_values = 32;  // values the window reads from its base

// When every p lies from base to base + 30: the 32 values from base as
// floats, each lane taking the one at its distance and the one after it.
// Whole numbers below 2^17, their difference is exact.
AVX512 inline Values window(const int16_t* data, uint32_t base, __m512i whole) {
  const __m512 low = _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base))));
  const __m512 high =
      _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base + 16))));
  const __m512i distance = _mm512_sub_epi32(whole, splat(base));
  const __m512 first = _mm512_permutex2var_ps(low, distance, high);
  const __m512 second = _mm512_permutex2var_ps(low, _mm512_add_epi32(distance, splat(1)), high);
  return {first, _mm512_sub_ps(second, first)};
}

// The pairs data[p], data[p + 1] as 32-bit words (data[p] low) by one gather
// (scale 2: bytes per value); lanes outside the mask read nothing and give 0.
AVX512 inline Values gathered(const int16_t* data, __m512i whole, __mmask16 mask) {
  const __m512i pairs = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, whole, data, 2);
  const __m512i first = _mm512_srai_epi32(_mm512_slli_epi32(pairs, 16), 16);  // sign-extended low halves
  const __m512i second = _mm512_srai_epi32(pairs, 16);
  return {_mm512_cvtepi32_ps(first), _mm512_cvtepi32_ps(_mm512_sub_epi32(second, first))};
}

// A sample no longer than the window, as a chip song's single cycles are:
// all its values, held in two vectors of floats from one masked load before
// the run, each lane taking the one at its position and the one after it.
// The words read hold the values 0 to length + 1 (and length + 2 for an odd
// length), none beyond the three kept behind the sample: a position lies at
// most on the length (a run stops on its boundary), and a masked load reads
// nothing of the words it leaves out.
struct HeldValues {
  __m512 low;   // values 0-15
  __m512 high;  // values 16-31
};

AVX512 inline HeldValues held_values(const Sample* s) {
  const uint32_t words = (s->length + 1) / 2 + 1;  // at most 15: the length is at most 28
  const __m512i raw = _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << words) - 1), s->data);
  return {_mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(raw))),
          _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(raw, 1)))};
}

AVX512 inline Values from_held(const HeldValues& held, __m512i whole) {
  const __m512 first = _mm512_permutex2var_ps(held.low, whole, held.high);
  const __m512 second = _mm512_permutex2var_ps(held.low, _mm512_add_epi32(whole, splat(1)), held.high);
  return {first, _mm512_sub_ps(second, first)};
}

AVX512 inline __m512 interpolate(Values values, __m512i fraction) {
  const __m512 t = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_srli_epi32(fraction, 1)), _mm512_set1_ps(mixer_fraction_unit));
  return _mm512_add_ps(values.first, _mm512_mul_ps(values.difference, t));
}

// out += value x gain over eight frames (sixteen floats), where the mask is set.
AVX512 inline void add_to(MixFrame* out, __m512 value, __m512 gain, __mmask16 mask) {
  float* at = &out->left;
  _mm512_mask_storeu_ps(at, mask, _mm512_add_ps(_mm512_maskz_loadu_ps(mask, at), _mm512_mul_ps(value, gain)));
}
AVX512 inline void add_to(MixFrame* out, __m512 value, __m512 gain) {
  float* at = &out->left;
  _mm512_storeu_ps(at, _mm512_add_ps(_mm512_loadu_ps(at), _mm512_mul_ps(value, gain)));
}

// The gains of frames 0-7 and 8-15 of a pass as left-right pairs; the pair in
// the low half of g moves on by change (high half 0) sixteen times, one add
// after another as in the portable loop.
struct PassGains {
  __m512 first;
  __m512 second;
};

AVX512 inline __m512 four_pairs(const __m128* at) {
  const __m256 low = _mm256_set_m128(_mm_movelh_ps(at[2], at[3]), _mm_movelh_ps(at[0], at[1]));
  const __m256 high = _mm256_set_m128(_mm_movelh_ps(at[6], at[7]), _mm_movelh_ps(at[4], at[5]));
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
}

AVX512 inline PassGains ramp_gains(__m128* g, __m128 change) {
  __m128 at[lanes];
  at[0] = *g;
  for (uint32_t i = 1; i < lanes; ++i) at[i] = _mm_add_ps(at[i - 1], change);
  *g = _mm_add_ps(at[lanes - 1], change);
  return {four_pairs(at), four_pairs(at + 8)};
}

// A ramp's gains without the chain of adds, which takes a pass sixteen
// times an add's latency. Between powers of two every float is a multiple of
// the same unit, and each add of change rounds the same way, so that the
// gains lie on a line: the gain at the line's start plus k times the first
// step. Each pass works out its gains from the line at once, and the gain
// before each of them from the line too, and takes the line's gains only
// when every one is, bit for bit, the one before it plus change, as the
// portable loop makes it: then each is what the chain of adds gives. A pass
// where one is not (the gains cross a power of two, or a step rounds to
// even) adds one by one, and a new line starts after it.
struct RampLine {
  __m512 base;    // the left-right pair at the line's first frame, eight times
  __m512 slope;   // its first step, (base + change) - base
  __m512 change;  // change, eight times
  __m512 first;   // each float's frame counted from the line's first frame: frames 0-7 of the next pass
  __m512 second;  // frames 8-15
  __m512 last;    // the gains of frames 8-15 of the last pass taken from the line
  __mmask16 unchecked;  // the line's first frame, which no add leads to, in the next pass; else 0
};

AVX512 inline __m512 eight_pairs(__m128 pair) {
  long long bits;
  std::memcpy(&bits, &pair, sizeof bits);
  return _mm512_castsi512_ps(_mm512_set1_epi64(bits));
}

AVX512 inline RampLine ramp_line(__m128 g, __m128 change) {
  const __m512 base = eight_pairs(g);
  const __m512 change8 = eight_pairs(change);
  return {base,
          _mm512_sub_ps(_mm512_add_ps(base, change8), base),
          change8,
          _mm512_setr_ps(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7),
          _mm512_setr_ps(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15),
          base,
          0x3};
}

// The line's gain for each float, at the frames `at` counted from its start.
AVX512 inline __m512 on_line(const RampLine& l, __m512 at) { return _mm512_add_ps(l.base, _mm512_mul_ps(at, l.slope)); }

// True, with the pass's gains, when they are the ones the adds give; false,
// with the gain of the pass's first frame in the low half of *start, when not.
AVX512 inline bool line_gains(RampLine* l, PassGains* pass, __m128* start) {
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 first = on_line(*l, l->first);
  const __m512 second = on_line(*l, l->second);
  const __m512 first_added = _mm512_add_ps(on_line(*l, _mm512_sub_ps(l->first, one)), l->change);
  const __m512 second_added = _mm512_add_ps(on_line(*l, _mm512_sub_ps(l->second, one)), l->change);
  const __mmask16 first_same =
      _mm512_cmpeq_epi32_mask(_mm512_castps_si512(first), _mm512_castps_si512(first_added)) | l->unchecked;
  const __mmask16 second_same = _mm512_cmpeq_epi32_mask(_mm512_castps_si512(second), _mm512_castps_si512(second_added));
  if ((first_same & second_same) != 0xFFFF) {
    *start = _mm512_castps512_ps128(l->unchecked != 0 ? l->base : first_added);
    return false;
  }
  *pass = {first, second};
  const __m512 sixteen = _mm512_set1_ps(16.0f);
  l->first = _mm512_add_ps(l->first, sixteen);
  l->second = _mm512_add_ps(l->second, sixteen);
  l->last = second;
  l->unchecked = 0;
  return true;
}

// The gain after the line's last frame taken, in the low half.
AVX512 inline __m128 after_line(const RampLine& l) {
  const __m128 high = _mm512_extractf32x4_ps(l.last, 3);
  return _mm_add_ps(_mm_movehl_ps(high, high), _mm512_castps512_ps128(l.change));
}

// How a run reads its values: from the window, by a gather, or from the values held.
enum class Read { window, gather, held };

template <bool ramp, Read read>
AVX512 uint64_t mix_read(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                         MixFrame change) {
  const __m512i first_eight = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);  // left and right
  const __m512i last_eight = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
  const int16_t* data = s->data;
  Lanes at = lanes_from(q, step);
  // Near the end the window reads the last values there are (3 kept behind the sample).
  constexpr bool gather = read == Read::gather;
  const uint32_t last_base = read == Read::window ? s->length + 3 - window_values : 0;
  HeldValues held;
  if constexpr (read == Read::held) held = held_values(s);
  uint64_t lowest = step >> 63 ? q + (lanes - 1) * step : q;  // backward, the pass's last frame lies lowest
  const Lanes step16 = {splat(static_cast<uint32_t>(step * lanes >> 32)), splat(static_cast<uint32_t>(step * lanes))};
  __m128 g = _mm_setr_ps(gains->left, gains->right, 0.0f, 0.0f);
  const __m128 g_change = _mm_setr_ps(change.left, change.right, 0.0f, 0.0f);
  // The left-right pair eight times, by one 64-bit broadcast.
  long long pair;
  std::memcpy(&pair, gains, sizeof pair);
  const __m512 steady_gain = _mm512_castsi512_ps(_mm512_set1_epi64(pair));
  RampLine line;
  if (ramp) line = ramp_line(g, g_change);
  uint32_t n = 0;
  for (; n + lanes <= frames; n += lanes) {
    Values values;
    if constexpr (read == Read::held) {
      values = from_held(held, at.whole);
    } else if constexpr (gather) {
      values = gathered(data, at.whole, 0xFFFF);
    } else {
      values = window(data, std::min(static_cast<uint32_t>(lowest >> 32), last_base), at.whole);
      lowest += step * lanes;
    }
    const __m512 x = interpolate(values, at.fraction);
    PassGains pass = {steady_gain, steady_gain};
    if (ramp && !line_gains(&line, &pass, &g)) {
      pass = ramp_gains(&g, g_change);
      line = ramp_line(g, g_change);
    }
    add_to(out + n, _mm512_permutexvar_ps(first_eight, x), pass.first);
    add_to(out + n + 8, _mm512_permutexvar_ps(last_eight, x), pass.second);
    advance(&at, step16);
  }
  if (ramp && line.unchecked == 0) g = after_line(line);  // the last pass took the line's gains
  if (n < frames) {
    const uint32_t left = frames - n;  // 1..15 frames: the lanes below it take part
    const __mmask16 in_run = static_cast<__mmask16>((1u << left) - 1);
    Values values;
    if constexpr (read == Read::held) {
      values = from_held(held, at.whole);
    } else if constexpr (gather) {
      values = gathered(data, at.whole, in_run);
    } else {
      // Backward, the lowest frame is now the run's last; the lanes beyond the
      // run take whatever the window gives and are neither added nor stored.
      const uint64_t tail_lowest = step >> 63 ? q + (frames - 1) * step : q + n * step;
      values = window(data, std::min(static_cast<uint32_t>(tail_lowest >> 32), last_base), at.whole);
    }
    const __m512 x = interpolate(values, at.fraction);
    PassGains pass = {steady_gain, steady_gain};
    if (ramp) {  // the last pass's gains one by one, so that g ends after the run's last frame
      alignas(64) MixFrame each[lanes] = {};
      for (uint32_t i = 0; i < left; ++i) {
        _mm_storel_pi(reinterpret_cast<__m64*>(&each[i]), g);
        g = _mm_add_ps(g, g_change);
      }
      pass = {_mm512_load_ps(&each[0].left), _mm512_load_ps(&each[8].left)};
    }
    const uint32_t first_floats = 2 * std::min(left, lanes / 2);
    add_to(out + n, _mm512_permutexvar_ps(first_eight, x), pass.first,
           static_cast<__mmask16>((1u << first_floats) - 1));
    if (left > lanes / 2)
      add_to(out + n + 8, _mm512_permutexvar_ps(last_eight, x), pass.second,
             static_cast<__mmask16>((1u << (2 * (left - lanes / 2))) - 1));
  }
  if (ramp) *gains = {_mm_cvtss_f32(g), _mm_cvtss_f32(_mm_shuffle_ps(g, g, 1))};
  return q + step * frames;
}

// Below two frames a step, forward or backward, the sixteen frames of a pass
// lie within 31 values from the lowest one's, which the window reads. A
// sample no longer than the window is held whole, whatever the step.
template <bool ramp>
AVX512 uint64_t mix(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                    MixFrame change) {
  constexpr uint64_t two_frames = uint64_t{2} << 32;
  const uint64_t stride = step >> 63 ? 0 - step : step;
  if (s->length + 3 < window_values) return mix_read<ramp, Read::held>(out, frames, s, q, step, gains, change);
  if (stride >= two_frames) return mix_read<ramp, Read::gather>(out, frames, s, q, step, gains, change);
  return mix_read<ramp, Read::window>(out, frames, s, q, step, gains, change);
}

}  // namespace

const MixerForm mixer_form_avx512 = {"avx512", mix<false>, mix<true>};

}  // namespace player

#endif
