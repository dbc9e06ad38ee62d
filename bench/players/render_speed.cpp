// Offline render speed: our player against the peer players (when built with
// them), each rendering the same songs for the same length of sound at each
// of the rates, 16-bit stereo, linear interpolation, into memory, in pieces
// of our block size. Each song is opened from memory and rendered once
// through, as long as our qv_length_ms says one pass lasts (two minutes for
// a song that never comes back to where it has been); ours through the
// public calls, qv_open_memory and qv_render_s16. The time counted is the
// rendering thread's CPU time.
//
// Usage: bench_players [benchmark flags] [--forms=NAME] [--rates=R,R...] SONG.xm...
//   --forms=NAME  our player mixes and converts with the fastest of its forms
//                 up to NAME (scalar, sse2, avx2 or avx512) instead of the
//                 fastest this processor runs: how it does on a processor
//                 without the wider vectors
//   --rates=LIST  the output rates, frames a second (default 44100,48000)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <quintavell/quintavell.h>

#include "player/block_conversion.h"
#include "player/mixer_forms.h"

#if QUINTAVELL_HAVE_PEERS
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>
#endif

using namespace player;  // the forms, which the public calls do not choose

namespace {

constexpr double fallback_seconds = 120;  // for a song without an end
constexpr int chunk_frames = 1024;        // every player renders in pieces of our block size

struct SongFile {
  std::string name;  // the file name without its extension
  std::vector<uint8_t> bytes;
  double seconds;    // of sound, once through
  int channels;
};

// One song at one rate: what a renderer is handed.
struct Job {
  const SongFile* song;
  int32_t rate;
  int64_t frames;  // seconds x rate, rounded up to whole pieces
};

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int16_t chunk[chunk_frames * 2];

// Our player, through the calls a program uses. These three are all the
// benchmark knows of it: the rates it renders at, a song's channels and one
// pass's length, and one render from memory.

bool ours_renders_at(int32_t rate) {
  return rate >= static_cast<int32_t>(QV_MIN_RATE) && rate <= static_cast<int32_t>(QV_MAX_RATE);
}

// The channels and seconds of one pass; false when the song does not open.
bool ours_measure(SongFile* song) {
  qv_song* opened = qv_open_memory(song->bytes.data(), song->bytes.size(), nullptr, nullptr);
  if (opened == nullptr) return false;
  const uint64_t length_ms = qv_length_ms(opened);
  song->seconds = length_ms > 0 ? static_cast<double>(length_ms) / 1000.0 : fallback_seconds;
  song->channels = qv_get_info(opened)->channels;
  qv_close(opened);
  return true;
}

// Opens the song at the job's rate and renders its frames (the song plays
// without end, as the peers do, so that every player renders them all);
// false when it does not open.
bool render_ours(const Job& job) {
  const SongFile& song = *job.song;
  qv_options options = QV_OPTIONS_INIT;
  options.rate = static_cast<uint32_t>(job.rate);
  options.passes = -1;
  qv_song* opened = qv_open_memory(song.bytes.data(), song.bytes.size(), &options, nullptr);
  if (opened == nullptr) return false;
  for (int64_t done = 0; done < job.frames; done += chunk_frames) qv_render_s16(opened, chunk, chunk_frames);
  benchmark::DoNotOptimize(chunk);
  qv_close(opened);
  return true;
}

#if QUINTAVELL_HAVE_PEERS
int16_t* const peer_chunk = chunk;

bool render_xmp(const Job& job) {
  const SongFile& song = *job.song;
  xmp_context context = xmp_create_context();
  bool loaded = xmp_load_module_from_memory(context, song.bytes.data(), static_cast<long>(song.bytes.size())) == 0;
  if (loaded) {
    xmp_start_player(context, job.rate, 0);  // 0: 16-bit signed stereo
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    for (int64_t done = 0; done < job.frames; done += chunk_frames)
      xmp_play_buffer(context, peer_chunk, sizeof chunk, 0);  // 0: loop without end
    benchmark::DoNotOptimize(peer_chunk);
    xmp_end_player(context);
    xmp_release_module(context);
  }
  xmp_free_context(context);
  return loaded;
}

bool render_openmpt(const Job& job) {
  const SongFile& song = *job.song;
  openmpt_module* song_module = openmpt_module_create_from_memory2(song.bytes.data(), song.bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
  if (song_module == nullptr) return false;
  openmpt_module_set_repeat_count(song_module, -1);  // -1: loop without end
  openmpt_module_set_render_param(song_module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);  // 2 taps: linear
  for (int64_t done = 0; done < job.frames; done += chunk_frames)
    openmpt_module_read_interleaved_stereo(song_module, job.rate, chunk_frames, peer_chunk);
  benchmark::DoNotOptimize(peer_chunk);
  openmpt_module_destroy(song_module);
  return true;
}

#endif
using Renderer = bool (*)(const Job&);

void render_song(benchmark::State& state, Renderer render, Job job) {
  for (auto _ : state) {
    if (!render(job)) {
      state.SkipWithError(("cannot load " + job.song->name).c_str());
      break;
    }
  }
  // Seconds of sound per second of rendering.
  state.counters["x_realtime"] = benchmark::Counter(job.song->seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["seconds"] = job.song->seconds;
  state.counters["channels"] = job.song->channels;
}

struct Player {
  const char* name;
  Renderer render;
  bool (*renders_at)(int32_t rate);
};
bool any_rate(int32_t) { return true; }
const Player players[] = {
    {"quintavell", render_ours, ours_renders_at},
#if QUINTAVELL_HAVE_PEERS
    {"libxmp", render_xmp, any_rate},
    {"libopenmpt", render_openmpt, any_rate},
#endif
};

std::vector<SongFile> songs;

// The forms from the narrowest to the widest vectors; the portable block
// conversion counts as the scalar form.
int rank_of(const char* name) {
  const char* const ranks[] = {"scalar", "sse2", "avx2", "avx512"};
  if (std::string(name) == "portable") return 0;
  for (int i = 0; i < static_cast<int>(std::size(ranks)); ++i)
    if (name == std::string(ranks[i])) return i;
  return -1;
}

// The fastest of the forms (slowest first) whose rank is at most `limit`.
template <typename Form>
const Form* widest_up_to(std::span<const Form* const> forms, int limit) {
  const Form* chosen = nullptr;
  for (const Form* form : forms)
    if (rank_of(form->name) <= limit) chosen = form;
  return chosen;
}

std::vector<int32_t> rates = {44100, 48000};

// The rates of a comma list, each 8,000 to 192,000; false for anything else.
bool read_rates(const std::string& list) {
  rates.clear();
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    char* end = nullptr;
    const long rate = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != 0 || rate < 8000 || rate > 192000) return false;
    rates.push_back(static_cast<int32_t>(rate));
  }
  return !rates.empty();
}

// Takes --forms=NAME and --rates=LIST out of the arguments and uses them;
// false for a name that is no form or a list that is no rates.
bool take_options(int* argc, char** argv) {
  const std::string forms_flag = "--forms=";
  const std::string rates_flag = "--rates=";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind(rates_flag, 0) == 0) {
      if (!read_rates(argument.substr(rates_flag.size()))) {
        std::fprintf(stderr, "bench_players: %s: the rates are a comma list of 8000 to 192000\n", argv[i]);
        return false;
      }
      continue;
    }
    if (argument.rfind(forms_flag, 0) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const int limit = rank_of(argv[i] + forms_flag.size());
    if (limit < 0) {
      std::fprintf(stderr, "bench_players: %s: the forms are scalar, sse2, avx2 and avx512\n", argv[i]);
      return false;
    }
    mixer_use_form(widest_up_to(mixer_forms(), limit));
    block_conversion_use(widest_up_to(block_conversions(), limit));
  }
  *argc = kept;
  return true;
}

}  // namespace

// Names: render/PLAYER/RATE/SONG; the time of one iteration is one song.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!take_options(&argc, argv)) return 2;
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_players [benchmark flags] [--forms=NAME] [--rates=R,R...] SONG.xm...\n");
    return 2;
  }
  songs.reserve(static_cast<size_t>(argc - 1));
  for (int i = 1; i < argc; ++i) {
    SongFile song{std::filesystem::path(argv[i]).stem().string(), read_file(argv[i]), fallback_seconds, 0};
    if (song.bytes.empty()) {
      std::fprintf(stderr, "bench_players: cannot read %s\n", argv[i]);
      return 1;
    }
    ours_measure(&song);  // one that does not load is reported by each benchmark
    songs.push_back(std::move(song));
  }
  for (const Player& player : players)
    for (int32_t rate : rates) {
      if (!player.renders_at(rate)) continue;
      for (const SongFile& song : songs) {
        const int64_t pieces = static_cast<int64_t>(std::ceil(song.seconds * rate / chunk_frames));
        const Job job{&song, rate, pieces * chunk_frames};
        benchmark::RegisterBenchmark(
            ("render/" + std::string(player.name) + "/" + std::to_string(rate) + "/" + song.name).c_str(), render_song,
            player.render, job)
            ->Unit(benchmark::kMillisecond);
      }
    }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
