// Offline render speed: our player against the peer players (when built with
// them), each rendering the same songs for the same length of sound at
// 44,100 Hz, 16-bit stereo, linear interpolation, into memory, in pieces of
// our block size. Each song is loaded from memory and rendered once through,
// as long as our player_song_length_ms says (two minutes for a song that
// never comes back to where it has been). The time counted is the rendering
// thread's CPU time.
//
// Usage: bench_players [benchmark flags] [--forms=NAME] SONG.xm...
//   --forms=NAME  our player mixes and converts with the fastest of its forms
//                 up to NAME (scalar, sse2, avx2 or avx512) instead of the
//                 fastest this processor runs: how it does on a processor
//                 without the wider vectors
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "player/block_conversion.h"
#include "player/mixer_forms.h"
#include "player/module.h"
#include "player/playback.h"
#include "player/player.h"

#if QUINTAVELL_HAVE_PEERS
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>
#endif

using namespace player;

namespace {

constexpr int32_t rate = 44100;
constexpr double fallback_seconds = 120;  // for a song without an end
constexpr int chunk_frames = 1024;        // every player renders in pieces of our block size

struct SongFile {
  std::string name;  // the file name without its extension
  std::vector<uint8_t> bytes;
  double seconds;    // of sound, once through
  int64_t frames;    // seconds x rate, rounded up to whole pieces
  int channels;
};

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int16_t chunk[chunk_frames * 2];

// Loads the song and renders its frames through the calls a program uses;
// false when it does not load.
bool render_ours(const SongFile& song) {
  bool loaded = player_load(song.bytes.data(), song.bytes.size(), PLAYER_FROM_MEMORY) != 0;
  for (int64_t done = 0; loaded && done < song.frames; done += chunk_frames) player_render(chunk, chunk_frames);
  benchmark::DoNotOptimize(chunk);
  player_stop();
  return loaded;
}

#if QUINTAVELL_HAVE_PEERS
int16_t* const peer_chunk = chunk;

bool render_xmp(const SongFile& song) {
  xmp_context context = xmp_create_context();
  bool loaded = xmp_load_module_from_memory(context, song.bytes.data(), static_cast<long>(song.bytes.size())) == 0;
  if (loaded) {
    xmp_start_player(context, rate, 0);  // 0: 16-bit signed stereo
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    for (int64_t done = 0; done < song.frames; done += chunk_frames)
      xmp_play_buffer(context, peer_chunk, sizeof chunk, 0);  // 0: loop without end
    benchmark::DoNotOptimize(peer_chunk);
    xmp_end_player(context);
    xmp_release_module(context);
  }
  xmp_free_context(context);
  return loaded;
}

bool render_openmpt(const SongFile& song) {
  openmpt_module* song_module = openmpt_module_create_from_memory2(song.bytes.data(), song.bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
  if (song_module == nullptr) return false;
  openmpt_module_set_repeat_count(song_module, -1);  // -1: loop without end
  openmpt_module_set_render_param(song_module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);  // 2 taps: linear
  for (int64_t done = 0; done < song.frames; done += chunk_frames)
    openmpt_module_read_interleaved_stereo(song_module, rate, chunk_frames, peer_chunk);
  benchmark::DoNotOptimize(peer_chunk);
  openmpt_module_destroy(song_module);
  return true;
}

#endif
using Renderer = bool (*)(const SongFile&);

void render_song(benchmark::State& state, Renderer render, const SongFile* song) {
  for (auto _ : state) {
    if (!render(*song)) {
      state.SkipWithError(("cannot load " + song->name).c_str());
      break;
    }
  }
  // Seconds of sound per second of rendering.
  state.counters["x_realtime"] = benchmark::Counter(song->seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["seconds"] = song->seconds;
  state.counters["channels"] = song->channels;
}

struct Player {
  const char* name;
  Renderer render;
};
const Player players[] = {
    {"quintavell", render_ours},
#if QUINTAVELL_HAVE_PEERS
    {"libxmp", render_xmp},
    {"libopenmpt", render_openmpt},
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

// Takes --forms=NAME out of the arguments and uses those forms; false for a name that is no form.
bool use_forms(int* argc, char** argv) {
  const std::string flag = "--forms=";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::string(argv[i]).rfind(flag, 0) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const int limit = rank_of(argv[i] + flag.size());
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

// Names: render/PLAYER/SONG; the time of one iteration is one song.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!use_forms(&argc, argv)) return 2;
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_players [benchmark flags] [--forms=NAME] SONG.xm...\n");
    return 2;
  }
  songs.reserve(static_cast<size_t>(argc - 1));
  for (int i = 1; i < argc; ++i) {
    SongFile song{std::filesystem::path(argv[i]).stem().string(), read_file(argv[i]), 0, 0, 0};
    if (song.bytes.empty()) {
      std::fprintf(stderr, "bench_players: cannot read %s\n", argv[i]);
      return 1;
    }
    if (player_load(song.bytes.data(), song.bytes.size(), PLAYER_FROM_MEMORY) != 0) {
      const uint32_t length_ms = player_song_length_ms();
      song.seconds = length_ms > 0 ? length_ms / 1000.0 : fallback_seconds;
      song.channels = player::program_song.channel_count;
    }
    player_stop();
    int64_t pieces = static_cast<int64_t>(std::ceil(song.seconds * rate / chunk_frames));
    song.frames = pieces * chunk_frames;
    songs.push_back(std::move(song));
  }
  for (const Player& player : players)
    for (const SongFile& song : songs)
      benchmark::RegisterBenchmark(("render/" + std::string(player.name) + "/" + song.name).c_str(), render_song,
                                   player.render, &song)
          ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
