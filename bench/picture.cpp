// Drawing one whole Frame: the frame loop's drawing steps (bars, clearing the
// band, stars, caption, logo, scroll text and the advances), without handing
// the Frame to the display; and each step alone.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "intro/intro.h"

using namespace intro;

namespace {

// The program's start-up, up to the pictures: stars, wave tables, artwork.
void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  random_seed = 4242;
  intro_setup_stars();
  intro_fill_wave_tables();
  intro_read_pictures();
}

void BM_DrawFrame(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    intro_draw_frame();
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFrame)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The steps one by one, on the wave index and scroll place of the moment.
void BM_Step(benchmark::State& state, void (*step)()) {
  set_up();
  for (auto _ : state) {
    step();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_Step, bars, [] { intro_draw_bars(); });
BENCHMARK_CAPTURE(BM_Step, clear, [] { std::fill(frame + 51 * frame_width, frame + 429 * frame_width, 0u); });
BENCHMARK_CAPTURE(BM_Step, stars, [] { intro_draw_stars(wave_index); });
BENCHMARK_CAPTURE(BM_Step, caption, [] { intro_draw_caption(); });
BENCHMARK_CAPTURE(BM_Step, logo, [] {
  wave_index = (wave_index + 1) % wave_length;
  intro_draw_logo(wave_index);
});
BENCHMARK_CAPTURE(BM_Step, scroller, [] {
  intro_draw_scroller(wave_index);
  intro_advance_scroll();
});

}  // namespace

BENCHMARK_MAIN();
