// Rendering blocks: the sequencer runs at each tick boundary, the mixer fills
// the stretches between them, and the block is converted to 16-bit values.
// This is the whole render path: it takes no lock and starts no thread.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/processor.h"

#include "player/block_conversion.h"
#include "player/mixer.h"
#include "player/sequencer.h"
#include "player/song.h"

namespace player {

namespace {

// 0x47000000 is 32768.0f. The magnitude bits of a float order like unsigned
// integers, so limiting them limits |v| to 32768, an infinity or a NaN too,
// with integer steps only (which vectorize where float comparisons do not).
constexpr uint32_t magnitude_limit = 0x47000000u;
constexpr uint32_t sign_bit = 0x80000000u;

// 12582912 = 1.5 x 2^23: adding it to a float below 2^22 in magnitude and
// taking it away again leaves the float rounded to the nearest integer, ties
// to even (the default rounding mode). That needs each step rounded to float;
// where the compiler keeps wider intermediates (x87), lrintf does it instead.
constexpr float round_bias = 12582912.0f;

int32_t nearest(float limited) {
  if constexpr (FLT_EVAL_METHOD == 0) {
    return static_cast<int32_t>((limited + round_bias) - round_bias);
  } else {
    return static_cast<int32_t>(std::lrintf(limited));
  }
}

// One accumulated value as output: rounded to the nearest integer with ties
// to even and clipped to -32768..32767 (limiting |v| to 32768 first changes
// neither), then x 16 / divisor truncated toward zero.
template <bool scaled>
int32_t output_value(float accumulated, int32_t divisor) {
  uint32_t bits = std::bit_cast<uint32_t>(accumulated);
  float limited = std::bit_cast<float>(std::min(bits & ~sign_bit, magnitude_limit) | (bits & sign_bit));
  int32_t value = std::min(nearest(limited), 32767);
  return scaled ? value * output_full_volume_divisor / divisor : value;
}

// Converts the accumulation area into one block; returns its level. The
// sums run in 8 lanes (even lanes left, odd lanes right) so that the loop
// works on whole vectors.
template <bool scaled>
uint32_t convert_block(const MixFrame* area, int16_t* out, int32_t divisor) {
  constexpr int lanes = 8;
  const float* accumulated = &area[0].left;
  uint32_t lane_sums[lanes] = {};
  for (int i = 0; i < output_block_values; i += lanes) {
    for (int j = 0; j < lanes; ++j) {
      int32_t value = output_value<scaled>(accumulated[i + j], divisor);
      out[i + j] = static_cast<int16_t>(value);
      lane_sums[j] += static_cast<uint32_t>(value < 0 ? -value : value);
    }
  }
  uint32_t left_sum = lane_sums[0] + lane_sums[2] + lane_sums[4] + lane_sums[6];
  uint32_t right_sum = lane_sums[1] + lane_sums[3] + lane_sums[5] + lane_sums[7];
  // The means over 1024 frames, each at most 32768, left in the high 16 bits.
  return (left_sum / output_block_frames) << 16 | right_sum / output_block_frames;
}

#if defined(__SSE2__)
// Four values rounded to the nearest integer, ties to even, by the
// processor's default conversion. It gives 0x80000000 for every value it
// cannot hold (|v| >= 2^31, NaN), which clips right only for negative ones:
// where the sign is clear it becomes 0x7FFFFFFF, so that each value clips to
// the side its sign says, as limiting |v| to 32768 first would.
inline __m128i rounded(const float* values) {
  const __m128 v = _mm_loadu_ps(values);
  const __m128i r = _mm_cvtps_epi32(v);
  const __m128i unheld = _mm_cmpeq_epi32(r, _mm_set1_epi32(static_cast<int>(sign_bit)));
  const __m128i negative = _mm_srai_epi32(_mm_castps_si128(v), 31);
  return _mm_xor_si128(r, _mm_andnot_si128(negative, unheld));
}

// The block at full volume, eight values a pass, with the same results as
// convert_block: packing to 16 bits saturates, which is the clipping; 0 - v
// in 16 bits read as unsigned is |v|, 32768 too.
template <bool clearing>
uint32_t convert_block_sse2(MixFrame* area, int16_t* out) {
  float* accumulated = &area[0].left;
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;  // lanes: left, right, left, right
  for (int i = 0; i < output_block_values; i += 8) {
    __m128i values = _mm_packs_epi32(rounded(accumulated + i), rounded(accumulated + i + 4));
    if constexpr (clearing) {
      _mm_storeu_ps(accumulated + i, _mm_setzero_ps());
      _mm_storeu_ps(accumulated + i + 4, _mm_setzero_ps());
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), values);
    __m128i magnitudes = _mm_max_epi16(values, _mm_sub_epi16(zero, values));
    sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_unpacklo_epi16(magnitudes, zero), _mm_unpackhi_epi16(magnitudes, zero)));
  }
  alignas(16) uint32_t lane_sums[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane_sums), sums);
  return ((lane_sums[0] + lane_sums[2]) / output_block_frames) << 16 | (lane_sums[1] + lane_sums[3]) / output_block_frames;
}
#endif

uint32_t convert_block_portable(MixFrame* sums, int16_t* out) {
  return convert_block<false>(sums, out, output_full_volume_divisor);
}

}  // namespace

const BlockConversion block_conversion_portable = {"portable", convert_block_portable, nullptr};
#if defined(__SSE2__)
const BlockConversion block_conversion_sse2 = {"sse2", convert_block_sse2<false>, convert_block_sse2<true>};
#endif

namespace {

// The checks as functions of this file: the mixer's table takes the
// header's own inline ones, and the Windows linker's combining of the
// package's objects (ld -r) loses a second file's references to them.
bool conversion_runs_any() { return true; }
#if defined(__SSE2__)
bool conversion_runs_sse2() { return processor_has_sse2(); }
#endif
#if defined(__x86_64__)
bool conversion_runs_avx2() { return processor_has_avx2(); }
bool conversion_runs_avx512() { return processor_has_avx512(); }
#endif

// Slowest first.
const FormCandidate<const BlockConversion*> conversion_candidates[] = {
    {&block_conversion_portable, conversion_runs_any},
#if defined(__SSE2__)
    {&block_conversion_sse2, conversion_runs_sse2},
#endif
#if defined(__x86_64__)
    {&block_conversion_avx2, conversion_runs_avx2},
    {&block_conversion_avx512, conversion_runs_avx512},
#endif
};

using ConversionChoice = FormChoice<conversion_candidates>;

}  // namespace

std::span<const BlockConversion* const> block_conversions() { return ConversionChoice::available(); }

void block_conversion_use(const BlockConversion* form) { ConversionChoice::use(form); }

namespace {

// Converts the accumulation area into `out` and sets the block's level;
// where the sums are not kept and the form can, it clears the area as it goes.
void convert_block_into(Song& song, int16_t* out, bool sums_kept) {
  int32_t divisor = song.divisor.load(std::memory_order_relaxed);
  if (divisor <= 0) divisor = output_full_volume_divisor;  // never set: full volume
  uint32_t level;
  const BlockConversion* form = ConversionChoice::in_use();
  if (divisor != output_full_volume_divisor) {
    level = convert_block<true>(song.accumulation, out, divisor);
  } else if (!sums_kept && form->convert_clearing != nullptr) {
    level = form->convert_clearing(song.accumulation, out);
    song.sums_cleared = true;
  } else {
    level = form->convert(song.accumulation, out);
  }
  song.block_level = level;
}

}  // namespace

namespace {

uint32_t tempo_of(const Song& song) {
  return static_cast<uint32_t>(song.speed) << 16 | std::min<uint32_t>(song.bpm, 0xFFFF);
}

uint32_t song_position(const Song& song) { return static_cast<uint32_t>(song.order) << 16 | static_cast<uint32_t>(song.row); }

// A seek starts a new row at once: the next tick is the first of the row
// asked for, as after a pattern jump.
void take_seek(Song& song) {
  // Looked at first, so that a block without a seek pays no locked exchange.
  if (song.seek_order.load(std::memory_order_relaxed) < 0) return;
  const int32_t order = song.seek_order.exchange(-1, std::memory_order_acquire);
  if (order < 0) return;
  song.next_order = order;
  song.next_row = song.seek_row.load(std::memory_order_relaxed);
  song.tick = 0;
  song.pattern_delay = 0;
  song.tick_samples_left = 0;
  // The pass goes on from there: it ends where the song comes back to a row
  // it has played since.
  song_clear_played(song);
}

// Runs the song over one block: the sequencer at each tick boundary, `mix`
// over the stretches between them. Past the end of the last pass nothing
// more happens; the frames that belonged to the song are counted.
template <typename Mix>
void run_block(Song& song, Mix mix) {
  take_seek(song);
  song.block_positions.at_start = song_position(song);
  song.block_positions.tick_count = 0;
  song.block_positions.state_at_start = static_cast<uint32_t>(song.pass) << 16 | static_cast<uint32_t>(song.tick);
  song.block_positions.tempo_at_start = tempo_of(song);
  int32_t done = 0;
  while (done < output_block_frames && !song.ended) {
    if (song.tick_samples_left == 0) {
      // The first tick of a row: the end of a pass when the row comes back.
      if (song.tick == 0 && song.pass_rule != nullptr && song.pass_rule(song)) {
        ++song.pass;
        if (song.passes >= 0 && song.pass >= song.passes) {
          song.ended = true;
          song.end_frame = song.frames_rendered;
          break;
        }
        song_clear_played(song);
        song.pass_rule(song);  // the row that starts the new pass is played in it
      }
      int32_t tick_before = song.tick;
      sequencer_tick(song);
      BlockPositions& positions = song.block_positions;
      const int32_t mark = std::min(positions.tick_count, block_tick_capacity - 1);
      positions.tick_frame[mark] = done;
      positions.tick_position[mark] = song_position(song);
      positions.tick_state[mark] = static_cast<uint32_t>(song.pass) << 16 | static_cast<uint32_t>(tick_before);
      positions.tick_tempo[mark] = tempo_of(song);
      positions.tick_count = mark + 1;
      // Read after the tick, so that a tempo set on this row sets this tick's
      // length; at least one frame, so that the block always moves on.
      song.tick_samples_left = std::max(song.samples_per_tick, 1);
      if (song.tick_hook != nullptr) song.tick_hook(song.tick_hook_user, song, song.frames_rendered, tick_before);
    }
    int32_t n = std::min(song.tick_samples_left, output_block_frames - done);
    mix(done, n);
    song.frames_rendered += static_cast<uint64_t>(n);
    song.tick_samples_left -= n;
    done += n;
  }
  song.block_frames = static_cast<uint32_t>(done);
  song.elapsed_ms = static_cast<uint32_t>(song_ms_after(song, song.frames_rendered));
  song.block_position = song_position(song);
  song.block_tempo = tempo_of(song);
}

}  // namespace

void song_render_block(Song& song, int16_t* out, bool sums_kept) {
  // All bits zero is 0.0f: one memset clears the block's sums, unless the
  // last block's conversion left them cleared.
  if (!song.sums_cleared) std::memset(song.accumulation, 0, sizeof(MixFrame) * output_block_frames);
  song.sums_cleared = false;
  run_block(song, [&song](int32_t first, int32_t n) { mixer_mix(song, song.accumulation + first, n); });
  convert_block_into(song, out, sums_kept);
}

void song_skip_block(Song& song) {
  run_block(song, [&song](int32_t, int32_t n) { mixer_skip(song, n); });
  song.sums_cleared = false;
}

uint32_t song_tempo(const Song& song) { return tempo_of(song); }

uint32_t song_block_position_at(const Song& song, int32_t frame) {
  const BlockPositions& positions = song.block_positions;
  uint32_t position = positions.at_start;
  for (int32_t k = 0; k < positions.tick_count && positions.tick_frame[k] <= frame; ++k)
    position = positions.tick_position[k];
  return position;
}

void song_convert_block(Song& song, int16_t* out) {
  song.sums_cleared = false;  // the caller may have put sums of its own there
  convert_block_into(song, out, true);
}

}  // namespace player
