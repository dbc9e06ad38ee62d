// The channel records and the pitch model: notes to periods under the
// linear and the Amiga table, periods to the voice's sample step.
#include <bit>
#include <cmath>

#include <atomic>

#include "player/channel.h"
#include "player/song.h"

namespace player {

namespace {

constexpr float twelfth = 1.0f / 12.0f;          // single precision: bit pattern 0x3DAAAAAB
constexpr float per_octave = 1.0f / 768.0f;      // single precision: bit pattern 0x3AAAAAAB
static_assert(std::bit_cast<uint32_t>(twelfth) == 0x3DAAAAABu);
static_assert(std::bit_cast<uint32_t>(per_octave) == 0x3AAAAAABu);
constexpr double linear_scale = 625.27105712890625;  // with 13.375: 8363.0004 Hz at period 4608
constexpr int32_t amiga_top_note = 132;               // 13.375 x 2^((132 - k) / 12): P(48) = 1712
constexpr int32_t amiga_clock = 14317056;             // Amiga frequency = 14317056 / period
constexpr int32_t linear_base = 7680;                 // linear period of real note 0, 64 per semitone
constexpr int32_t linear_middle = 4608;               // the linear period that plays at 8363 Hz
constexpr uint32_t lowest_frequency = 100;            // Hz
constexpr double highest_frequency = 2147483647.0;    // Hz: the largest signed 32-bit value, far above hearing

// The Amiga table's period of semitone k, rounded to nearest (ties to even);
// k kept within the real notes 0..255 and the neighbour below note 0.
int32_t amiga_semitone(int32_t k) {
  if (k < -1) k = -1;
  if (k > 256) k = 256;
  return static_cast<int32_t>(std::lrint(pitch_power(static_cast<double>(amiga_top_note - k) * twelfth)));
}

// The linear table's frequency of the exponent numerator n = 4608 - period +
// period_offset, before the limits.
double linear_frequency(int64_t n) {
  double frequency = std::nearbyint(pitch_power(static_cast<double>(n) * per_octave) * linear_scale);
  return frequency <= highest_frequency ? frequency : highest_frequency;
}

// The same frequencies for the numerators that periods reach in songs, each
// worked out by linear_frequency on its first use (0: not yet; the limit
// makes every frequency at least 100). The periods of a tick mostly repeat
// those of the tick before, so 2^x is rarely taken while a song plays.
constexpr int64_t linear_cached_first = -4096;  // period 8704, below the lowest note's 7680 - 64 x 0
constexpr int64_t linear_cached_count = 12288;  // up to period -3583
// Shared by every song: a slot is written with the one value it can hold, so
// relaxed loads and stores (plain moves) suffice between threads.
std::atomic<uint32_t> linear_cached[linear_cached_count];

uint32_t linear_frequency_limited(int64_t n) {
  const uint64_t slot = static_cast<uint64_t>(n - linear_cached_first);
  if (slot >= static_cast<uint64_t>(linear_cached_count)) {
    const double frequency = linear_frequency(n);
    return frequency < lowest_frequency ? lowest_frequency : static_cast<uint32_t>(frequency);
  }
  uint32_t cached = linear_cached[slot].load(std::memory_order_relaxed);
  if (cached == 0) {
    const double frequency = linear_frequency(n);
    cached = frequency < lowest_frequency ? lowest_frequency : static_cast<uint32_t>(frequency);
    linear_cached[slot].store(cached, std::memory_order_relaxed);
  }
  return cached;
}

}  // namespace

double pitch_power(double x) { return 13.375 * std::exp2(x); }

int32_t amiga_period(int32_t real_note, const Sample* sample) {
  int32_t finetune = sample->finetune;
  int32_t p0 = amiga_semitone(real_note);
  int32_t p1 = amiga_semitone(finetune >= 0 ? real_note + 1 : real_note - 1);  // towards the finetune
  int32_t magnitude = finetune < 0 ? -finetune : finetune;
  return p0 + ((magnitude * (p1 - p0)) >> 7);  // >> 7: floor of the division by 128
}

int32_t linear_period(int32_t real_note, const Sample* sample) {
  return linear_base - 64 * real_note - sample->finetune / 2;  // the division rounds toward zero
}

uint32_t pitch_frequency(const Module& song, int32_t period, int32_t period_offset) {
  int64_t sum = int64_t{period} + period_offset;
  if (sum == 0) return 0;
  if (song.flags & module_flag_linear) {
    // The offset adds to the exponent, so a positive offset raises the pitch
    // here, while in the Amiga table below it lowers it (as the tracker does);
    // the sum above decides silence in both tables.
    return linear_frequency_limited(int64_t{linear_middle} - period + period_offset);
  }
  const int64_t frequency = amiga_clock / sum;  // toward zero; negative for negative periods
  return frequency < lowest_frequency ? lowest_frequency : static_cast<uint32_t>(frequency);
}

void pitch_set_step(Voice* voice, uint32_t frequency, uint32_t rate) {
  voice->step_integer = frequency / rate;
  // << 32: the remainder in units of 2^-32 frame
  voice->step_fraction = static_cast<uint32_t>((uint64_t{frequency % rate} << 32) / rate);
}

void pitch_update_step(const Song& song, Voice* voice, int32_t period, int32_t period_offset) {
  uint32_t frequency = pitch_frequency(song, period, period_offset);
  if (frequency != 0) pitch_set_step(voice, frequency, song.rate);
}

}  // namespace player
