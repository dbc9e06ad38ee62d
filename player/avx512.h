// What the player's 512-bit forms (the mixer's frame loops and the block
// conversion) include: the processor's vector intrinsics and the attribute
// that compiles a function for the AVX-512 foundation. x86-64 only.
#pragma once

#if defined(__x86_64__)

// GCC's own header gives its "undefined" vectors the value of themselves,
// which its warnings take for a variable used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define AVX512 __attribute__((target("avx512f")))

#endif
