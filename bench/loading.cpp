// Loading: every song of the corpus (tests/data/xm), the intro's music and
// the 32-channel stress module, loaded through the file kind and through the
// memory kind from the same bytes, each timed on its own; file_over_memory is
// the ratio of the two. Then the files that once cost far more than their
// size, loaded from memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/module.h"
#include "player/playback.h"
#include "tests/support/costly_modules.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Passed to input_source_select as the kind of source; memory also needs its byte count as the
// second value, while a file passes 0.
constexpr int32_t memory_mode = 1;
constexpr int32_t file_mode = 2;

// Binary mode keeps the bytes exactly as stored; a file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A load as playback start does it, on a fresh private heap; true when it loads.
bool load(const void* source, int32_t mode, uintptr_t second) {
  static SourceReader reader;
  input_source_select(reader, mode, second);
  const bool loaded = song_open(program_song, reader, source, 44100, 0) != 0;
  song_release(program_song);
  return loaded;
}

void BM_LoadFileAndMemory(benchmark::State& state, const fs::path& path) {
  const std::vector<uint8_t> bytes = file_bytes(path);
  // An untimed trial load, so that a module that is refused reports an error instead of timings.
  if (!load(bytes.data(), memory_mode, bytes.size())) {
    state.SkipWithError("does not load");
    return;
  }
  Clock::duration from_file{}, from_memory{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(load(path.c_str(), file_mode, 0));
    // One reading ends the file load and starts the memory load, so both are timed in every
    // iteration.
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(load(bytes.data(), memory_mode, bytes.size()));
    const auto t2 = Clock::now();
    from_file += t1 - t0;
    from_memory += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["file_us"] = std::chrono::duration<double, std::micro>(from_file).count() / n;
  state.counters["memory_us"] = std::chrono::duration<double, std::micro>(from_memory).count() / n;
  // A ratio of totals, in which the iteration count cancels out: 300 us against 200 us gives 1.5.
  state.counters["file_over_memory"] =
      std::chrono::duration<double>(from_file).count() / std::chrono::duration<double>(from_memory).count();
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_LoadCostly(benchmark::State& state, XmModule (*make)()) {
  // The module is built and written out once, before timing starts; a load that returns false is
  // timed like any other.
  const std::vector<uint8_t> bytes = xm_write(make());
  for (auto _ : state) benchmark::DoNotOptimize(load(bytes.data(), memory_mode, bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> songs = {fs::path(QUINTAVELL_SOURCE_DIR) / "resources/music.xm",
                                 fs::path(QUINTAVELL_SOURCE_DIR) / "bench/data/stress32.xm"};
  // Subdirectories are not entered, and files that fail this trial load are left out.
  for (const auto& entry : fs::directory_iterator(QUINTAVELL_XM_CORPUS_DIR))
    if (entry.path().extension() == ".xm" && load(entry.path().c_str(), file_mode, 0)) songs.push_back(entry.path());
  for (const fs::path& song : songs)
    benchmark::RegisterBenchmark(("BM_LoadFileAndMemory/" + song.filename().string()).c_str(), BM_LoadFileAndMemory,
                                 song)
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LoadCostly/long_pattern_cut_short", BM_LoadCostly, costly_long_pattern_cut_short)
      ->Unit(benchmark::kMillisecond);
  // The lambda binds the count, since BM_LoadCostly takes a function without arguments.
  benchmark::RegisterBenchmark("BM_LoadCostly/65535_empty_patterns", BM_LoadCostly,
                               [] { return costly_empty_patterns(65535); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_LoadCostly/cut_inside_a_huge_pattern", BM_LoadCostly,
                               [] { return costly_cut_inside_a_huge_pattern(4000); })
      ->Unit(benchmark::kMillisecond);
  // The corpus scan above has already run by now, whatever benchmark filter the arguments give.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
