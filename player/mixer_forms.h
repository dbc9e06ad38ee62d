// The mixer's frame loops in each processor's form. A loop adds one voice's
// interpolated values, times its gains, into a run of frames of the
// accumulation area and returns the position after the run; every form gives
// the same sums, bit for bit, as the portable one. The mixer uses the fastest
// form this processor runs, chosen once at first use.
#pragma once

#include <cstdint>
#include <span>

#include "player/mixer.h"

namespace player {

// A run adds `frames` frames into the area starting at `out`. It reads the
// sample's data at the 32.32 position q, which moves by `step` after every
// frame (a backward run passes the step's two's complement). `gains` holds
// the left and right gain of the first frame: a steady run keeps them, a ramp
// adds `change` to them after every frame and leaves them as they are after
// the last one.
using MixRun = uint64_t (*)(MixFrame* out, uint32_t frames, const Sample* s, uint64_t q, uint64_t step,
                            MixFrame* gains, MixFrame change);

struct MixerForm {
  const char* name;
  MixRun steady;
  MixRun ramp;
};

// 2^-31: one unit of the position's fraction kept to 31 bits.
constexpr float mixer_fraction_unit = 1.0f / 2147483648.0f;

// The value between data[p] and data[p + 1] at position q: t is the fraction
// kept to 31 bits. Every form computes these same operations in this order.
inline float mixer_interpolate(const int16_t* data, uint64_t q) {
  uint32_t p = static_cast<uint32_t>(q >> 32);
  float t = static_cast<float>(static_cast<uint32_t>(q) >> 1) * mixer_fraction_unit;  // >> 1: 31 fraction bits
  return static_cast<float>(data[p]) + static_cast<float>(data[p + 1] - data[p]) * t;
}

// Frame by frame: the reference and the form for any processor.
extern const MixerForm mixer_form_scalar;
// Adds nothing: only positions and gains move (mixer_skip).
extern const MixerForm mixer_form_silent;
#if defined(__x86_64__) || defined(__i386__)
extern const MixerForm mixer_form_sse2;  // 4 frames a pass
#endif
#if defined(__x86_64__)
// 8 frames a pass. Not in the i686 (Windows) program: there the SSE2 form
// keeps up with the sound many times over, and this one would only add to
// the program's size.
extern const MixerForm mixer_form_avx2;
extern const MixerForm mixer_form_avx512;  // 16 frames a pass
#endif

// The forms this processor runs, the reference first and the fastest last.
std::span<const MixerForm* const> mixer_forms();
// The form mixer_mix uses from now on (tests and benchmarks compare them).
void mixer_use_form(const MixerForm* form);

}  // namespace player
