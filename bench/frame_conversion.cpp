// Converting one 640 x 480 Frame of the intro into each of the eight screen
// formats pixel by pixel: the baseline that the packed converters must beat.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "display/converters.h"
#include "intro/intro.h"

namespace {

// Room for the widest format: 4 bytes per pixel.
uint8_t surface[frame_width * frame_height * 4];

// A Frame as the intro shows it: bars, the starfield in flight, the logo, the
// caption and the scroll text on its way in.
void draw_realistic_frame() {
  random_seed = 12345;  // any fixed seed: the same stars every run
  intro_setup_stars();
  intro_fill_wave_tables();
  intro_read_pictures();
  for (int32_t pass = 0; pass < 300; ++pass) intro_draw_frame();
}

void convert_frame(benchmark::State& state, LineConverter convert, int32_t bytes_per_pixel) {
  draw_realistic_frame();
  const int32_t pitch = frame_width * bytes_per_pixel;
  for (auto _ : state) {
    for (int32_t y = 0; y < frame_height; ++y) {
      convert(frame + y * frame_width, surface + y * pitch, frame_width);
    }
    benchmark::DoNotOptimize(surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frame_width * frame_height);
  state.SetBytesProcessed(state.iterations() * frame_width * frame_height * 4);
}

}  // namespace

BENCHMARK_CAPTURE(convert_frame, copy32, display_convert_copy32_per_pixel, 4);
BENCHMARK_CAPTURE(convert_frame, swap32, display_convert_swap32_per_pixel, 4);
BENCHMARK_CAPTURE(convert_frame, rgb24, display_convert_rgb24_per_pixel, 3);
BENCHMARK_CAPTURE(convert_frame, bgr24, display_convert_bgr24_per_pixel, 3);
BENCHMARK_CAPTURE(convert_frame, rgb565, display_convert_rgb565_per_pixel, 2);
BENCHMARK_CAPTURE(convert_frame, bgr565, display_convert_bgr565_per_pixel, 2);
BENCHMARK_CAPTURE(convert_frame, rgb555, display_convert_rgb555_per_pixel, 2);
BENCHMARK_CAPTURE(convert_frame, bgr555, display_convert_bgr555_per_pixel, 2);

BENCHMARK_MAIN();
