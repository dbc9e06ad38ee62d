// The replay engine on the 32-channel stress module (bench/data/stress32.xm):
// a whole second of music rendered in memory by the block renderer
// (sequencer, mixer and conversion), and the sequencer's share alone, one
// second's worth of ticks with every channel's effects and hand-over; and
// the song's length, a dry run of its position rules, against its load; and
// the conversion of one block to 16-bit values, in every form this processor
// runs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "player/block_conversion.h"
#include "player/mixer.h"

#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"

using namespace player;

namespace {

constexpr int blocks_per_second = 43;  // 43 x 1024 = 44,032 frames, a second within 0.2 %
constexpr double output_rate = 44100;  // frames per second

std::vector<uint8_t> stress_module() {
  std::ifstream in(QUINTAVELL_SOURCE_DIR "/bench/data/stress32.xm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool load(const std::vector<uint8_t>& bytes) {
  static SourceReader reader;
  input_source_select(reader, 1, bytes.size());  // 1: a memory block of that size
  return player_prepare(reader, bytes.data()) != 0;
}

void BM_ReplayOneSecond(benchmark::State& state) {
  const std::vector<uint8_t> bytes = stress_module();
  if (!load(bytes)) {
    state.SkipWithError("bench/data/stress32.xm does not load");
    return;
  }
  for (auto _ : state) {
    for (int b = 0; b < blocks_per_second; ++b) song_render_block(program_song, program_song.block, false);
    benchmark::DoNotOptimize(program_song.block);
  }
  const double frames = static_cast<double>(state.iterations()) * blocks_per_second * output_block_frames;
  state.counters["x_realtime"] = benchmark::Counter(frames / output_rate, benchmark::Counter::kIsRate);
  state.counters["channels"] = module.channel_count;
}
BENCHMARK(BM_ReplayOneSecond)->Unit(benchmark::kMillisecond);

void BM_SequencerOneSecondOfTicks(benchmark::State& state) {
  const std::vector<uint8_t> bytes = stress_module();
  if (!load(bytes)) {
    state.SkipWithError("bench/data/stress32.xm does not load");
    return;
  }
  int64_t ticks = 0;
  for (auto _ : state) {
    // The ticks of one second at the song's tempo; no frames are mixed.
    const int per_second = static_cast<int>(output_rate / module.samples_per_tick);
    for (int t = 0; t < per_second; ++t) sequencer_tick(program_song);
    ticks += per_second;
  }
  state.counters["ns_per_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SequencerOneSecondOfTicks)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loading a song, and loading it and asking its length: the difference is
// the dry run (arg 0: the intro's song, 1:21; arg 1: the stress module).
void load_and_maybe_measure(benchmark::State& state, bool measure) {
  const std::vector<uint8_t> bytes =
      file_bytes(state.range(0) == 0 ? QUINTAVELL_SOURCE_DIR "/resources/music.xm" : QUINTAVELL_SOURCE_DIR "/bench/data/stress32.xm");
  uint32_t length = 0;
  for (auto _ : state) {
    player_stop();
    if (!load(bytes)) {
      state.SkipWithError("the module does not load");
      return;
    }
    if (measure) length = player_song_length_ms();
    benchmark::DoNotOptimize(length);
  }
  player_stop();
  state.counters["song_ms"] = length;
}
void BM_Load(benchmark::State& state) { load_and_maybe_measure(state, false); }
void BM_LoadAndSongLength(benchmark::State& state) { load_and_maybe_measure(state, true); }
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndSongLength)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One block's sums, a few of them clipped, converted at full volume.
void convert_block(benchmark::State& state, const BlockConversion* form) {
  std::mt19937 random(15);
  std::uniform_real_distribution<float> sums(-34000.0f, 34000.0f);
  for (MixFrame& frame : program_song.accumulation) frame = {sums(random), sums(random)};
  static int16_t out[output_block_values];
  for (auto _ : state) {
    benchmark::DoNotOptimize(form->convert(program_song.accumulation, out));
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const BlockConversion* form : block_conversions())
    benchmark::RegisterBenchmark((std::string("BM_BlockConversion/") + form->name).c_str(), convert_block, form)
        ->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
