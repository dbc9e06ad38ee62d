// The conversion of the accumulation area into one output block at full
// volume, in each processor's form: rounded to the nearest integer with ties
// to even, clipped to 16 bits, and the block's level (the mean absolute
// value of each side). Every form gives the same values and level as the
// portable one; output_convert_block uses the fastest this processor runs,
// chosen once at first use.
#pragma once

#include <cstdint>
#include <span>

#include "player/mixer.h"

namespace player {

struct BlockConversion {
  const char* name;
  uint32_t (*convert)(MixFrame* sums, int16_t* out);  // returns the level: left mean << 16 | right mean
  // The same, leaving the accumulation area all zeros as it goes, which
  // saves the next block's clearing pass; null for a form without it.
  uint32_t (*convert_clearing)(MixFrame* sums, int16_t* out);
};

extern const BlockConversion block_conversion_portable;
#if defined(__SSE2__)
extern const BlockConversion block_conversion_sse2;  // 8 values a pass
#endif
#if defined(__x86_64__)
extern const BlockConversion block_conversion_avx2;    // 16 values a pass
extern const BlockConversion block_conversion_avx512;  // 32 values a pass
#endif

// The forms this processor runs, the portable one first and the fastest last.
std::span<const BlockConversion* const> block_conversions();
// The form output_convert_block uses from now on (tests compare them).
void block_conversion_use(const BlockConversion* form);

}  // namespace player
