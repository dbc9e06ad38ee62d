// Each line converter on one 640 x 480 Frame, line by line as the display
// does it: the published (chosen) form and every form this processor runs,
// against SDL2's SDL_ConvertPixels and pixman's composite (PIXMAN_OP_SRC) for
// the same formats, and against a memcpy of the Frame's 1,228,800 bytes, the
// bandwidth floor. Each peer's output is compared with ours once; the label
// says whether it matched.
#include <SDL.h>
#include <benchmark/benchmark.h>
#if QUINTAVELL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/converter_forms.h"
#include "intro/intro.h"

using namespace intro;

namespace {

constexpr size_t frame_bytes = sizeof(frame);  // 640 x 480 x 4 = 1,228,800

// Room for the widest format, 4 bytes per pixel, cache-line aligned like a surface.
alignas(64) uint8_t surface[frame_bytes];

struct Format {
  const char* name;
  ConverterFormat index;
  int bytes;
  uint32_t sdl_format;
  int pixman_format;  // 0: pixman has no such format
};

#if QUINTAVELL_HAVE_PIXMAN
#define PIXMAN(f) PIXMAN_##f
#else
#define PIXMAN(f) 0
#endif

// Source: SDL_PIXELFORMAT_RGB888 and PIXMAN_x8r8g8b8, both 0x??RRGGBB.
const Format formats[] = {
    {"copy32", ConverterFormat::copy32, 4, SDL_PIXELFORMAT_RGB888, PIXMAN(x8r8g8b8)},
    {"swap32", ConverterFormat::swap32, 4, SDL_PIXELFORMAT_BGR888, PIXMAN(x8b8g8r8)},
    {"rgb24", ConverterFormat::rgb24, 3, SDL_PIXELFORMAT_BGR24, PIXMAN(r8g8b8)},  // SDL names bytes in memory order
    {"bgr24", ConverterFormat::bgr24, 3, SDL_PIXELFORMAT_RGB24, PIXMAN(b8g8r8)},
    {"rgb565", ConverterFormat::rgb565, 2, SDL_PIXELFORMAT_RGB565, PIXMAN(r5g6b5)},
    {"bgr565", ConverterFormat::bgr565, 2, SDL_PIXELFORMAT_BGR565, PIXMAN(b5g6r5)},
    {"rgb555", ConverterFormat::rgb555, 2, SDL_PIXELFORMAT_RGB555, PIXMAN(x1r5g5b5)},
    {"bgr555", ConverterFormat::bgr555, 2, SDL_PIXELFORMAT_BGR555, PIXMAN(x1b5g5r5)},
};

void fill_frame() {
  std::mt19937 random(640480);  // any fixed seed
  for (uint32_t& pixel : frame) pixel = static_cast<uint32_t>(random()) & 0x00FFFFFF;  // a Frame keeps bits 24-31 zero
}

void ours(LineConverter convert, int bytes) {
  for (int32_t y = 0; y < frame_height; ++y) convert(frame + y * frame_width, surface + y * frame_width * bytes, frame_width);
}

void sdl2(const Format& format) {
  SDL_ConvertPixels(frame_width, frame_height, SDL_PIXELFORMAT_RGB888, frame, frame_width * 4, format.sdl_format,
                    surface, frame_width * format.bytes);
}

#if QUINTAVELL_HAVE_PIXMAN
// Images over the Frame and the surface, made once per benchmark.
struct PixmanImages {
  explicit PixmanImages(const Format& format)
      : source(pixman_image_create_bits(PIXMAN_x8r8g8b8, frame_width, frame_height, frame, frame_width * 4)),
        destination(pixman_image_create_bits(static_cast<pixman_format_code_t>(format.pixman_format), frame_width,
                                             frame_height, reinterpret_cast<uint32_t*>(surface),
                                             frame_width * format.bytes)) {}
  ~PixmanImages() {
    pixman_image_unref(source);
    pixman_image_unref(destination);
  }
  void composite() const {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, frame_width, frame_height);
  }
  pixman_image_t* source;
  pixman_image_t* destination;
};
#endif

// Runs `convert_frame` once and tells whether the surface then holds what our
// per-pixel form writes.
template <typename Convert>
const char* matches_ours(const Format& format, Convert convert_frame) {
  const size_t size = frame_bytes / 4 * format.bytes;
  std::vector<uint8_t> reference(size);
  ours(form_of(converter_forms_per_pixel, format.index), format.bytes);
  std::memcpy(reference.data(), surface, size);
  std::memset(surface, 0, size);
  convert_frame();
  return std::memcmp(reference.data(), surface, size) == 0 ? "same result" : "DIFFERENT result";
}

template <typename Convert>
void run(benchmark::State& state, const Format& format, Convert convert_frame) {
  state.SetLabel(matches_ours(format, convert_frame));
  for (auto _ : state) {
    convert_frame();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

void register_all() {
  benchmark::RegisterBenchmark("memcpy", [](benchmark::State& state) {
    for (auto _ : state) {
      std::memcpy(surface, frame, frame_bytes);
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
  })->Unit(benchmark::kMicrosecond);
  for (const Format& format : formats) {
    const std::string prefix = std::string(format.name) + "/";
    const LineConverter published[] = {display_convert_copy32, display_convert_swap32, display_convert_rgb24,
                                       display_convert_bgr24,  display_convert_rgb565, display_convert_bgr565,
                                       display_convert_rgb555, display_convert_bgr555};
    const LineConverter chosen = form_of(published, format.index);
    benchmark::RegisterBenchmark((prefix + "chosen").c_str(), [&format, chosen](benchmark::State& state) {
      run(state, format, [&] { ours(chosen, format.bytes); });
    })->Unit(benchmark::kMicrosecond);
    for (const ConverterFormSet* set : converter_form_sets()) {
      const LineConverter convert = form_of(set->forms, format.index);
      benchmark::RegisterBenchmark((prefix + set->name).c_str(), [&format, convert](benchmark::State& state) {
        run(state, format, [&] { ours(convert, format.bytes); });
      })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark((prefix + "sdl2").c_str(), [&format](benchmark::State& state) {
      run(state, format, [&] { sdl2(format); });
    })->Unit(benchmark::kMicrosecond);
#if QUINTAVELL_HAVE_PIXMAN
    benchmark::RegisterBenchmark((prefix + "pixman").c_str(), [&format](benchmark::State& state) {
      const PixmanImages images(format);
      run(state, format, [&] { images.composite(); });
    })->Unit(benchmark::kMicrosecond);
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  fill_frame();
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
