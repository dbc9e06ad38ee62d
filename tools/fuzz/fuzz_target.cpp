// A libFuzzer target around one entry function, FUZZ_ENTRY (given by the
// build): fuzz_load, fuzz_sequencer or fuzz_song, as the target is named. A broken playback rule aborts, which the fuzzer reports
// like a crash and keeps the input.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzOutcome outcome = FUZZ_ENTRY(data, size);
  if (outcome.fault != nullptr) {
    std::fprintf(stderr, "broken playback rule: %s\n", outcome.fault);
    std::abort();
  }
  return 0;
}
