// The frame loops with 256-bit vectors (AVX2), for x86-64 processors and
// systems that support them: eight frames a pass, the sample values read
// from a window of two loads where the step is below two frames and by a
// gather otherwise, and the last frames of a run in one pass more with the
// lanes beyond the run neither read nor written. Each lane does the portable
// loop's operations in its order, so the sums are the same bit for bit. (No
// FMA: a fused multiply-add would round differently.) The compiler clears
// the upper register halves on leaving each target("avx2") function.
#include "player/mixer_forms.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

namespace player {

#define AVX2 __attribute__((target("avx2")))

namespace {

// The positions of eight frames in 32-bit halves: whole frames and
// fractions. In the frame loops the fractions are kept to the 31 bits that
// the interpolation reads (the fraction >> 1): the eight-frame step's
// fraction is a multiple of 8, so each lane's lowest bit never changes and
// never carries, and the carry out of the 31 bits is their top bit.
struct Lanes {
  __m256i whole;
  __m256i fraction;
};

AVX2 inline __m256i splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// The lanes hold the frames in the order 0 1 4 5 2 3 6 7, so that each
// 128-bit half's low pair and high pair are the frames that one in-lane
// unpack puts beside their twins in the order the area holds them (frames
// 0-3, then 4-7), with no permute across the halves. That is the order the
// shuffle of frames 0-3 and 4-7 as 64-bit positions gives their halves in:
// it takes two frames from each half of both.
constexpr int lane_frames[8] = {0, 1, 4, 5, 2, 3, 6, 7};

AVX2 inline Lanes lanes_from(uint64_t q, uint64_t step) {
  const __m256i first = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(q)),
                                         _mm256_setr_epi64x(0, static_cast<long long>(step),
                                                            static_cast<long long>(2 * step),
                                                            static_cast<long long>(3 * step)));
  const __m256 low_four = _mm256_castsi256_ps(first);
  const __m256 high_four =
      _mm256_castsi256_ps(_mm256_add_epi64(first, _mm256_set1_epi64x(static_cast<long long>(4 * step))));
  constexpr int high_halves = 0xDD;  // 32-bit elements 1 and 3 of each half of both
  constexpr int low_halves = 0x88;   // elements 0 and 2
  return {_mm256_castps_si256(_mm256_shuffle_ps(low_four, high_four, high_halves)),
          _mm256_castps_si256(_mm256_shuffle_ps(low_four, high_four, low_halves))};
}

// The lanes with their fractions kept to 31 bits, as the frame loops keep them.
AVX2 inline Lanes lanes_31(uint64_t q, uint64_t step) {
  const Lanes l = lanes_from(q, step);
  return {l.whole, _mm256_srli_epi32(l.fraction, 1)};
}

// Adds the eight-frame step (its fraction too kept to 31 bits) to every
// lane, the 31-bit fraction's carry into the whole.
AVX2 inline void advance(Lanes* l, const Lanes& step) {
  const __m256i fraction = _mm256_add_epi32(l->fraction, step.fraction);
  const __m256i carry = _mm256_srai_epi32(fraction, 31);  // -1: carried
  l->whole = _mm256_sub_epi32(_mm256_add_epi32(l->whole, step.whole), carry);
  l->fraction = _mm256_and_si256(fraction, splat(0x7FFFFFFFu));
}

// The pairs data[p], data[p + 1] as 32-bit words (data[p] low) by one
// gather (scale 2: bytes per value); lanes beyond a run (mask 0) read
// nothing and give 0.
AVX2 inline __m256i gather_pairs(const int16_t* data, __m256i whole, __m256i mask) {
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(data), whole, mask, 2);
}

constexpr uint32_t wide_values = 17;  // values the two wide loads read: 16 from the base, 16 from one on

// The same pairs when every p lies from base to base + 14: one load of the
// pairs that start at even distances from base, one of those at odd ones,
// and each lane takes its pair from the one its distance says.
AVX2 inline __m256i wide_window(const int16_t* data, uint32_t base, __m256i whole) {
  __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base));
  __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base + 1));
  __m256i distance = _mm256_sub_epi32(whole, splat(base));
  __m256i pair = _mm256_srli_epi32(distance, 1);
  __m256i odd_lanes = _mm256_slli_epi32(distance, 31);  // the distance's low bit as the sign that blendv reads
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, pair)),
                                              _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, pair)),
                                              _mm256_castsi256_ps(odd_lanes)));
}

constexpr uint32_t wider_values = 33;  // values the four wider loads read: 32 from the base, 32 from one on

// The same when every p lies from base to base + 27, as the eight frames of
// a pass do below four frames a step: the wide window twice, for the pairs
// 0-7 and 8-15 from base, and each lane's pair from the half its distance
// says.
AVX2 inline __m256i wider_window(const int16_t* data, uint32_t base, __m256i whole) {
  const __m256i* at = reinterpret_cast<const __m256i*>(data + base);
  const __m256i* odd_at = reinterpret_cast<const __m256i*>(data + base + 1);
  __m256i distance = _mm256_sub_epi32(whole, splat(base));
  __m256i pair = _mm256_srli_epi32(distance, 1);
  const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(pair, 28));  // pair 8 and on: the sign that blendv reads
  const __m256 even = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), pair)),
                                       _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), pair)),
                                       upper);
  const __m256 odd =
      _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(odd_at), pair)),
                       _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(odd_at + 1), pair)), upper);
  return _mm256_castps_si256(_mm256_blendv_ps(even, odd, _mm256_castsi256_ps(_mm256_slli_epi32(distance, 31))));
}

// Each lane's value at p and the difference to the one at p + 1.
struct Values {
  __m256 first;
  __m256 difference;
};

// vpmaddwd multiplies the two 16-bit halves of each word by those of a
// constant and adds the products into 32 bits, exactly: by (1, 0) it gives
// the low half, by (-1, 1) the high half less the low one.
AVX2 inline Values values_of(__m256i pairs) {
  const __m256i low_half = _mm256_set1_epi32(1);            // halves 1, 0
  const __m256i rise = _mm256_set1_epi32(0x0001FFFF);       // halves -1, 1
  return {_mm256_cvtepi32_ps(_mm256_madd_epi16(pairs, low_half)), _mm256_cvtepi32_ps(_mm256_madd_epi16(pairs, rise))};
}

constexpr uint32_t narrow_values = 9;  // values the two narrow loads read: 8 from the base, 8 from one on

// The same when every p lies from base to base + 7: the eight values from
// base and the eight from base + 1 as floats, each lane taking the ones at
// its distance. Whole numbers below 2^17, their difference is exact.
AVX2 inline Values narrow_window(const int16_t* data, uint32_t base, __m256i whole) {
  __m256 here = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base))));
  __m256 next =
      _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + 1))));
  __m256i distance = _mm256_sub_epi32(whole, splat(base));
  __m256 first = _mm256_permutevar8x32_ps(here, distance);
  return {first, _mm256_sub_ps(_mm256_permutevar8x32_ps(next, distance), first)};
}

// `fraction`: kept to 31 bits.
AVX2 inline __m256 interpolate(Values values, __m256i fraction) {
  __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(fraction), _mm256_set1_ps(mixer_fraction_unit));
  return _mm256_add_ps(values.first, _mm256_mul_ps(values.difference, t));
}

// out += value x gain over four frames (eight floats), where the mask is set.
AVX2 inline void add_to(MixFrame* out, __m256 value, __m256 gain, __m256i mask) {
  float* at = &out->left;
  _mm256_maskstore_ps(at, mask, _mm256_add_ps(_mm256_maskload_ps(at, mask), _mm256_mul_ps(value, gain)));
}
AVX2 inline void add_to(MixFrame* out, __m256 value, __m256 gain) {
  float* at = &out->left;
  _mm256_storeu_ps(at, _mm256_add_ps(_mm256_loadu_ps(at), _mm256_mul_ps(value, gain)));
}

// The gains of frames 0-3 and 4-7 of a pass as left-right pairs; the pair in
// the low half of g moves on by change (high half 0) eight times, one add
// after another as in the portable loop.
struct PassGains {
  __m256 first;
  __m256 second;
};

AVX2 inline PassGains ramp_gains(__m128* g, __m128 change) {
  __m128 at[8];
  at[0] = *g;
  for (int i = 1; i < 8; ++i) at[i] = _mm_add_ps(at[i - 1], change);
  *g = _mm_add_ps(at[7], change);
  return {_mm256_set_m128(_mm_movelh_ps(at[2], at[3]), _mm_movelh_ps(at[0], at[1])),
          _mm256_set_m128(_mm_movelh_ps(at[6], at[7]), _mm_movelh_ps(at[4], at[5]))};
}

// A run's gains without the chain of adds. Between 2^e and 2^(e+1) every
// float is a multiple of u = 2^(e-23). While the gain and every sum stay
// strictly inside that range, each add of change rounds it to the same
// multiple d of u - unless change lies exactly halfway between two, where a
// tie goes to the even one - so the gain after k adds is g + k x d exactly:
// k x d and the sum are multiples of u below 2^(e+1), which no rounding
// touches. d is the first step, (g + change) - g. The line is taken for a
// whole run when it holds on both sides: the gain after the last add lies
// strictly inside the first gain's range (the gains before it lie between
// the two), the first gain is a normal float, and change is no tie. A side
// whose change is 0 keeps its gain exactly. Else the run adds one by one.
struct GainLine {
  __m256 base;   // the left-right pair at the run's first frame, four times
  __m256 slope;  // its first step, four times
};

AVX2 inline __m256 four_pairs(__m128 pair) {
  return _mm256_castpd_ps(_mm256_broadcastsd_pd(_mm_castps_pd(pair)));
}

// All ones where x has the sign and exponent `range` holds and is not the
// power of two that begins that range.
AVX2 inline __m128i strictly_in(__m128 x, __m128i range) {
  const __m128i b = _mm_castps_si128(x);
  return _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(b, _mm_set1_epi32(0x007FFFFF)), _mm_setzero_si128()),
                          _mm_cmpeq_epi32(_mm_and_si128(b, _mm_set1_epi32(static_cast<int>(0xFF800000u))), range));
}

AVX2 inline bool gain_line(__m128 g, __m128 change, uint32_t frames, GainLine* line) {
  const __m128i sign_exponent = _mm_set1_epi32(static_cast<int>(0xFF800000u));
  const __m128 slope = _mm_sub_ps(_mm_add_ps(g, change), g);
  const __m128 last = _mm_add_ps(g, _mm_mul_ps(_mm_set1_ps(static_cast<float>(frames)), slope));
  const __m128i bits = _mm_castps_si128(g);
  const __m128i range = _mm_and_si128(bits, sign_exponent);
  // A normal positive or negative gain whose half unit is normal too: exponent field 25 to 254.
  const __m128i field = _mm_srli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7F800000)), 23);
  const __m128i normal =
      _mm_and_si128(_mm_cmpgt_epi32(field, _mm_set1_epi32(24)), _mm_cmplt_epi32(field, _mm_set1_epi32(255)));
  // change - d is exact (d is 0, or change rounded to a multiple of u at least u).
  const __m128 half_unit = _mm_castsi128_ps(_mm_sub_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7F800000)),
                                                          _mm_set1_epi32(24 << 23)));
  const __m128 off = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(change, slope));
  const __m128i tie = _mm_castps_si128(_mm_cmpeq_ps(off, half_unit));
  const __m128i holds = _mm_andnot_si128(tie, _mm_and_si128(normal, strictly_in(last, range)));
  const __m128i still = _mm_castps_si128(_mm_cmpeq_ps(change, _mm_setzero_ps()));
  if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(holds, still))) != 0xF) return false;
  *line = {four_pairs(g), four_pairs(_mm_and_ps(slope, _mm_castsi128_ps(_mm_andnot_si128(still, _mm_set1_epi32(-1)))))};
  return true;
}

// The gains of frames at..at + 3 and at + 4..at + 7 (`at` as left-right
// pairs of frame numbers: 0 0 1 1 2 2 3 3 for the first pass).
AVX2 inline PassGains line_gains(const GainLine& line, __m256 at) {
  const __m256 later = _mm256_add_ps(at, _mm256_set1_ps(4.0f));
  return {_mm256_add_ps(line.base, _mm256_mul_ps(at, line.slope)),
          _mm256_add_ps(line.base, _mm256_mul_ps(later, line.slope))};
}

// A sample of at most 13 frames, as a chip song's shortest cycles are: all
// its values, held as the pairs at even distances from frame 0 and those at
// odd ones, from one masked load before the run, each lane taking its pair
// from them as from the wide window. The words read hold the values 0 to
// length + 1 (and length + 2 for an odd length), none beyond the three kept
// behind the sample: a position lies at most on the length (a run stops on
// its boundary), and a masked load reads nothing of the words it leaves out.
struct HeldPairs {
  __m256i even;  // the pairs from values 0, 2, 4 ... 14
  __m256i odd;   // from values 1, 3 ... 13 (the last lane's is never read)
};

AVX2 inline HeldPairs held_pairs(const Sample* s) {
  const uint32_t words = (s->length + 1) / 2 + 1;  // at most 8: the length is at most 13
  const __m256i mask = _mm256_cmpgt_epi32(splat(words), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i even = _mm256_maskload_epi32(reinterpret_cast<const int*>(s->data), mask);
  const __m256i next = _mm256_permutevar8x32_epi32(even, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
  return {even, _mm256_or_si256(_mm256_srli_epi32(even, 16), _mm256_slli_epi32(next, 16))};
}

AVX2 inline __m256i from_held(const HeldPairs& held, __m256i whole) {
  const __m256i pair = _mm256_srli_epi32(whole, 1);
  const __m256i odd_lanes = _mm256_slli_epi32(whole, 31);  // the position's low bit as the sign that blendv reads
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(held.even, pair)),
                                              _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(held.odd, pair)),
                                              _mm256_castsi256_ps(odd_lanes)));
}

// How a pass reads its values: from the narrow window, the wide one, the
// wider one, by a gather, or from the pairs held.
enum class Read { narrow, wide, wider, gather, held };

template <Read read>
AVX2 inline Values pass_values(const int16_t* data, uint32_t base, __m256i whole, __m256i mask, const HeldPairs& held) {
  if constexpr (read == Read::narrow) return narrow_window(data, base, whole);
  if constexpr (read == Read::wide) return values_of(wide_window(data, base, whole));
  if constexpr (read == Read::wider) return values_of(wider_window(data, base, whole));
  if constexpr (read == Read::held) return values_of(from_held(held, whole));
  return values_of(gather_pairs(data, whole, mask));
}

// How a run's gains move: not at all, by the chain of adds, or on their line.
enum class Gains { steady, chain, line };

template <Gains kind, Read read>
AVX2 uint64_t mix_read(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                       MixFrame change, const GainLine& line) {
  constexpr bool ramp = kind != Gains::steady;
  constexpr bool on_line = kind == Gains::line;
  constexpr uint32_t lanes = 8;
  const __m256i first_four = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);  // the frame of each float of four frames
  const __m256i last_four = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const int16_t* data = s->data;
  Lanes at = lanes_31(q, step);
  // Near the end the windows read the last values there are (3 kept behind the sample).
  const uint32_t last_base =
      s->length + 3 - (read == Read::narrow ? narrow_values : read == Read::wider ? wider_values : wide_values);
  HeldPairs held{};
  if constexpr (read == Read::held) held = held_pairs(s);
  constexpr bool no_base = read == Read::gather || read == Read::held;
  uint64_t lowest = step >> 63 ? q + (lanes - 1) * step : q;  // backward, the pass's last frame lies lowest
  const Lanes step8 = {splat(static_cast<uint32_t>(step * lanes >> 32)), splat(static_cast<uint32_t>(step * lanes) >> 1)};
  __m128 g = _mm_setr_ps(gains->left, gains->right, 0.0f, 0.0f);
  const __m128 g_change = _mm_setr_ps(change.left, change.right, 0.0f, 0.0f);
  // The left-right pair four times, by one 64-bit broadcast: built from
  // single floats, the compiler stored them one by one and read the vector
  // back at once, which the processor cannot forward from the stores.
  const __m256 steady_gain =
      _mm256_castsi256_ps(_mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(gains))));
  // On the line every gain is exact, and so is the sum of one and eight
  // slopes: a pass's gains are the last pass's plus eight slopes.
  PassGains line_pass = {};
  __m256 eight_slopes = _mm256_setzero_ps();
  if (on_line) {
    line_pass = line_gains(line, _mm256_setr_ps(0, 0, 1, 1, 2, 2, 3, 3));
    eight_slopes = _mm256_mul_ps(_mm256_set1_ps(8.0f), line.slope);
  }
  uint32_t n = 0;
  for (; n + lanes <= frames; n += lanes) {
    const uint32_t base = no_base ? 0 : std::min(static_cast<uint32_t>(lowest >> 32), last_base);
    lowest += step * lanes;
    __m256 x = interpolate(pass_values<read>(data, base, at.whole, _mm256_set1_epi32(-1), held), at.fraction);
    PassGains pass = {steady_gain, steady_gain};
    if (on_line) {
      pass = line_pass;
      line_pass = {_mm256_add_ps(line_pass.first, eight_slopes), _mm256_add_ps(line_pass.second, eight_slopes)};
    } else if (ramp) {
      pass = ramp_gains(&g, g_change);
    }
    add_to(out + n, _mm256_unpacklo_ps(x, x), pass.first);
    add_to(out + n + 4, _mm256_unpackhi_ps(x, x), pass.second);
    advance(&at, step8);
  }
  if (n < frames) {
    const __m256i left = _mm256_set1_epi32(static_cast<int>(frames - n));  // frames left: lanes below it take part
    __m256i in_run = _mm256_cmpgt_epi32(left, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane_frames)));
    // Backward, the lowest frame is now the run's last; the lanes beyond the
    // run take whatever the window gives and are neither added nor stored.
    uint64_t tail_lowest = step >> 63 ? q + (frames - 1) * step : q + n * step;
    const uint32_t base = no_base ? 0 : std::min(static_cast<uint32_t>(tail_lowest >> 32), last_base);
    __m256 x = interpolate(pass_values<read>(data, base, at.whole, in_run, held), at.fraction);
    PassGains pass = PassGains{steady_gain, steady_gain};
    if (ramp && on_line) {
      pass = line_pass;
    } else if (ramp) {  // the last pass's gains one by one, so that g ends after the run's last frame
      alignas(32) MixFrame each[lanes] = {};
      for (uint32_t i = 0; i < frames - n; ++i) {
        _mm_storel_pi(reinterpret_cast<__m64*>(&each[i]), g);
        g = _mm_add_ps(g, g_change);
      }
      pass = {_mm256_load_ps(&each[0].left), _mm256_load_ps(&each[4].left)};
    }
    add_to(out + n, _mm256_unpacklo_ps(x, x), pass.first, _mm256_cmpgt_epi32(left, first_four));
    if (frames - n > lanes / 2)
      add_to(out + n + 4, _mm256_unpackhi_ps(x, x), pass.second, _mm256_cmpgt_epi32(left, last_four));
  }
  if (ramp && on_line) {  // the gain after the run's last frame
    g = _mm_add_ps(_mm256_castps256_ps128(line.base),
                   _mm_mul_ps(_mm_set1_ps(static_cast<float>(frames)), _mm256_castps256_ps128(line.slope)));
  }
  if (ramp) *gains = {_mm_cvtss_f32(g), _mm_cvtss_f32(_mm_shuffle_ps(g, g, 1))};
  return q + step * frames;
}

// Below two frames a step, forward or backward, the eight frames of a pass
// lie within 15 values from the lowest one's, which the wide window reads; at
// one frame or less within 7, which the narrow one reads; below four frames
// a step within 28, which the wider one reads. A sample shorter than the
// wide window is held whole, whatever the step.
template <Gains kind>
AVX2 uint64_t mix_gains(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                        MixFrame change, const GainLine& line) {
  constexpr uint64_t two_frames = uint64_t{2} << 32;
  constexpr uint64_t one_frame = uint64_t{1} << 32;
  const uint64_t stride = step >> 63 ? 0 - step : step;
  if (s->length + 3 < wide_values) return mix_read<kind, Read::held>(out, frames, s, q, step, gains, change, line);
  if (stride >= two_frames) {
    if (stride < 2 * two_frames && s->length + 3 >= wider_values)
      return mix_read<kind, Read::wider>(out, frames, s, q, step, gains, change, line);
    return mix_read<kind, Read::gather>(out, frames, s, q, step, gains, change, line);
  }
  if (stride <= one_frame) return mix_read<kind, Read::narrow>(out, frames, s, q, step, gains, change, line);
  return mix_read<kind, Read::wide>(out, frames, s, q, step, gains, change, line);
}

template <bool ramp>
AVX2 uint64_t mix(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step, MixFrame* gains,
                  MixFrame change) {
  GainLine line{};
  if (!ramp) return mix_gains<Gains::steady>(out, frames, s, q, step, gains, change, line);
  const __m128 g = _mm_setr_ps(gains->left, gains->right, 0.0f, 0.0f);
  if (gain_line(g, _mm_setr_ps(change.left, change.right, 0.0f, 0.0f), frames, &line))
    return mix_gains<Gains::line>(out, frames, s, q, step, gains, change, line);
  return mix_gains<Gains::chain>(out, frames, s, q, step, gains, change, line);
}

}  // namespace

const MixerForm mixer_form_avx2 = {"avx2", mix<false>, mix<true>};

}  // namespace player

#endif
