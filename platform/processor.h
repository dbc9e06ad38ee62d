// What the processor can do, asked of it directly: the same on every system,
// so this sits beside the seam rather than behind it. (The compiler's own
// detection would bring a 5 KB runtime into the Windows program.) On other
// processors both answers are false and the portable forms run. Below the
// checks, FormChoice picks the fastest form of a routine once.
#pragma once

#include <atomic>
#include <cstddef>
#include <iterator>
#include <span>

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

#if defined(__x86_64__) || defined(__i386__)
// Whether the system saves the register states whose XCR0 bits are all set
// in `states` when it switches threads (OSXSAVE set, then XCR0 read): a
// processor's wider registers are of use only then.
inline bool processor_system_keeps(unsigned states) {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  return (xcr0_low & states) == states;
}

// Whether CPUID leaf 7 reports the feature bit in its EBX.
inline bool processor_leaf7_has(unsigned bit) {
  unsigned a, b, c, d;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit);
}
#endif

// AVX2: XCR0 bits 1 and 2 (SSE and AVX state).
inline bool processor_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  return processor_system_keeps(0x06) && processor_leaf7_has(bit_AVX2);
#else
  return false;
#endif
}

// The AVX-512 foundation (whose forms use AVX2 too): also XCR0 bits 5 to 7,
// the mask registers and all 512 bits of the vector registers.
inline bool processor_has_avx512() {
#if defined(__x86_64__) || defined(__i386__)
  return processor_has_avx2() && processor_system_keeps(0xE6) && processor_leaf7_has(bit_AVX512F);
#else
  return false;
#endif
}

inline bool processor_runs_any() { return true; }

// One form of a routine (a pointer to its record) and the check that says
// whether this processor runs it.
template <typename Form>
struct FormCandidate {
  Form form;
  bool (*runs)();
};

// The forms of one routine, chosen once: `candidates` is an array of
// FormCandidate with static storage, slowest (the portable reference) first.
// At first use the ones this processor runs are kept; the routine then runs
// in the last of them, unless a test or benchmark picks another with use().
template <const auto& candidates>
class FormChoice {
  using Form = decltype(candidates[0].form);
  static constexpr size_t candidate_count = std::size(candidates);

  struct Found {
    Form forms[candidate_count];
    size_t count;
  };

  static Found find() {
    Found found{};
    for (const auto& candidate : candidates)
      if (candidate.runs()) found.forms[found.count++] = candidate.form;
    return found;
  }

  // Songs on different threads may ask at once: each writes the same form,
  // and relaxed loads and stores of a pointer are plain moves.
  static inline std::atomic<Form> chosen{nullptr};

 public:
  // The forms this processor runs, slowest first.
  static std::span<const Form> available() {
    static const Found found = find();
    return {found.forms, found.count};
  }
  static Form in_use() {
    Form form = chosen.load(std::memory_order_relaxed);
    if (form == nullptr) {
      form = available().back();
      chosen.store(form, std::memory_order_relaxed);
    }
    return form;
  }
  static void use(Form form) { chosen.store(form, std::memory_order_relaxed); }
};
