// What the processor can do, asked of it directly: the same on every system,
// so this sits beside the seam rather than behind it. (The compiler's own
// detection would bring a 5 KB runtime into the Windows program.) On other
// processors both answers are false and the portable forms run.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

inline bool processor_has_sse2() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2);
#else
  return false;
#endif
}

// AVX2 also needs the system to keep the 256-bit registers: OSXSAVE set and
// XCR0 bits 1 and 2 (SSE and AVX state) enabled.
inline bool processor_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
#else
  return false;
#endif
}
