// Every input the fuzzers start from, the corpus they built (minimised, under
// corpus/) and every input that once broke them (under inputs/), run again
// through the fuzzers' own entry functions: each plays clean (built with
// -DQUINTAVELL_SANITIZE=address,undefined, also without a read outside its data).
// Inputs that still break the player wait under findings/TARGET/, named after
// the rule they break, until the fix moves them to inputs/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"

namespace {

using Entry = FuzzOutcome (*)(const uint8_t*, size_t);

// The files of tests/fuzz/FOLDER, by name; none when it does not exist.
std::vector<FuzzSeed> kept_inputs(const char* folder) {
  std::vector<FuzzSeed> inputs;
  const std::filesystem::path dir = std::filesystem::path(QUINTAVELL_SOURCE_DIR) / "tests/fuzz" / folder;
  if (!std::filesystem::is_directory(dir)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.push_back({entry.path().filename().string(),
                      {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  std::sort(inputs.begin(), inputs.end(), [](const FuzzSeed& a, const FuzzSeed& b) { return a.name < b.name; });
  return inputs;
}

void expect_clean(const std::vector<FuzzSeed>& inputs, Entry entry, bool must_load) {
  for (const FuzzSeed& input : inputs) {
    const FuzzOutcome outcome = entry(input.bytes.data(), input.bytes.size());
    EXPECT_EQ(outcome.fault, nullptr) << input.name << ": " << (outcome.fault != nullptr ? outcome.fault : "");
    EXPECT_TRUE(outcome.loaded || !must_load) << input.name;
  }
}

TEST(KeptFuzzInputs, SeedsLoadAndPlayClean) {
  expect_clean(fuzz_seed_modules(), fuzz_load, true);
  expect_clean(fuzz_seed_sequencer_inputs(), fuzz_sequencer, true);
  expect_clean(fuzz_seed_song_inputs(), fuzz_song, true);
}

TEST(KeptFuzzInputs, CorpusPlaysClean) {
  expect_clean(kept_inputs("corpus/load"), fuzz_load, false);
  expect_clean(kept_inputs("corpus/sequencer"), fuzz_sequencer, true);
  expect_clean(kept_inputs("corpus/song"), fuzz_song, false);
}

TEST(KeptFuzzInputs, InputsThatBrokeThePlayerPlayClean) {
  expect_clean(kept_inputs("inputs/load"), fuzz_load, false);
  expect_clean(kept_inputs("inputs/sequencer"), fuzz_sequencer, true);
  expect_clean(kept_inputs("inputs/song"), fuzz_song, false);
}

// A module cut inside its header does not load; no bytes at all still make a
// module for the sequencer's entry; a script at a rate outside the range
// opens nothing, and says so with the options' status.
TEST(KeptFuzzInputs, EntriesTellLoadsApart) {
  const std::vector<uint8_t> bytes = fuzz_seed_modules().front().bytes;
  EXPECT_FALSE(fuzz_load(bytes.data(), 100).loaded);
  EXPECT_TRUE(fuzz_load(bytes.data(), bytes.size()).loaded);
  EXPECT_TRUE(fuzz_sequencer(nullptr, 0).loaded);
  std::vector<uint8_t> script = fuzz_seed_song_inputs().front().bytes;
  EXPECT_TRUE(fuzz_song(script.data(), script.size()).loaded);
  for (const uint32_t code : {0u, 184002u}) {  // 7,999 and 192,001 frames a second
    script[0] = static_cast<uint8_t>(code);
    script[1] = static_cast<uint8_t>(code >> 8);
    script[2] = static_cast<uint8_t>(code >> 16);
    const FuzzOutcome outcome = fuzz_song(script.data(), script.size());
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ(outcome.fault, nullptr) << outcome.fault;
  }
}

}  // namespace
