// mixer_mix in nanoseconds per voice-frame, in every frame-loop form this
// processor runs: steady gains, gains ramping through every frame, and voices
// left silent on their twins, with 1 to 64 voices sounding a looped sample at
// a step that is not a whole number (about 1.37, and about 0.37 for slow
// steady voices, which the vector forms read from a narrower window). Short
// loops: steady voices on a loop of 48 frames, a run of about 35 frames
// between boundaries, as in songs with short chip-like loops, where the work
// for each run counts as much as the frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "player/mixer.h"
#include "player/mixer_forms.h"
#include "player/song.h"

using namespace player;

namespace {

// The song whose voices the benchmarks mix, at 44,100 frames a second.
Song& song = []() -> Song& {
  static Song record{};
  song_set_rate(record, 44100);
  return record;
}();

constexpr uint32_t sample_frames = 4096;
constexpr int stretch_frames = 1024;  // one output block
constexpr int ramp_frames = 128;      // a stretch that one ramp fills

enum class Gains { steady, slow, ramping, silent, short_loops };

constexpr uint32_t short_loop_frames = 48;

Sample* looped_sample(uint32_t loop_frames) {
  alignas(8) static uint8_t block[sizeof(Sample) + (sample_frames + 3) * sizeof(int16_t)];
  Sample* s = reinterpret_cast<Sample*>(block);
  s->length = sample_frames;
  s->loop_start = sample_frames - loop_frames;
  s->loop_length = loop_frames;
  s->loop_type = 1;
  for (uint32_t i = 0; i <= sample_frames; ++i) s->data[i] = static_cast<int16_t>((i * 7919u) & 0x7FFF) - 16384;
  return s;
}

void set_up(int sounding, Gains gains) {
  std::fill(std::begin(song.voices), std::end(song.voices), Voice{});
  Sample* s = looped_sample(gains == Gains::short_loops ? short_loop_frames : sample_frames - 100);
  for (int k = 0; k < sounding; ++k) {
    Voice& v = song.voices[k];
    v.index = static_cast<uint32_t>(k);
    v.sample = s;
    v.step_integer = gains == Gains::slow ? 0 : 1;
    if (gains == Gains::short_loops) v.position = s->loop_start + static_cast<uint32_t>(k) % short_loop_frames;
    v.step_fraction = 0x5E000000u + static_cast<uint32_t>(k) * 0x10000u;  // about 1.37, a little apart
    int32_t left = gains == Gains::silent ? 0 : 100 + k;
    int32_t right = gains == Gains::silent ? 0 : 155 - k;
    v.target_gain_left = v.current_gain_left = v.seen_gain_left = left;
    v.target_gain_right = v.current_gain_right = v.seen_gain_right = right;
  }
}

void mix(benchmark::State& state, const MixerForm* form, Gains gains) {
  mixer_use_form(form);
  int sounding = static_cast<int>(state.range(0));
  set_up(sounding, gains);
  int frames = gains == Gains::ramping ? ramp_frames : stretch_frames;
  int flip = 0;
  for (auto _ : state) {
    if (gains == Gains::ramping) {  // new targets every stretch: a ramp through all of it
      flip ^= 64;
      for (int k = 0; k < sounding; ++k) song.voices[k].target_gain_left = 100 + flip;
    }
    mixer_mix(song, song.accumulation, frames);
    benchmark::DoNotOptimize(song.accumulation);
  }
  state.SetItemsProcessed(state.iterations() * sounding * frames);
  state.counters["ns_per_voice_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * sounding * frames,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  struct Kind {
    const char* name;
    Gains gains;
  };
  for (const MixerForm* form : mixer_forms())
    for (Kind kind : {Kind{"steady", Gains::steady}, Kind{"slow", Gains::slow}, Kind{"ramping", Gains::ramping},
                      Kind{"silent", Gains::silent},
                      Kind{"short_loops", Gains::short_loops}})
      benchmark::RegisterBenchmark((std::string("BM_mixer_") + kind.name + "/" + form->name).c_str(), mix, form,
                                   kind.gains)
          ->Arg(1)
          ->Arg(8)
          ->Arg(32)
          ->Arg(64);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
