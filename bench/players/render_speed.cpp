// Offline render speed: our player against the peer players (when built with
// them), each rendering the same songs for the same length of sound at
// 44,100 Hz, 16-bit stereo, linear interpolation, into memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/player.h"

#if QUINTAVELL_HAVE_PEERS
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>
#endif

namespace {

constexpr int32_t rate = 44100;
constexpr int64_t song_seconds = 120;  // every player renders two minutes of each song
constexpr int64_t song_frames = song_seconds * rate;
constexpr int chunk_frames = 1024;  // every player renders in pieces of our block size

struct Song {
  const char* name;
  std::string path;
};
const Song songs[] = {
    {"music", std::string(QUINTAVELL_SOURCE_DIR) + "/resources/music.xm"},
    {"juho", std::string(QUINTAVELL_XM_CORPUS_DIR) + "/m_JUHO_-_Ihana_paiva.xm"},
    {"rhino", std::string(QUINTAVELL_XM_CORPUS_DIR) + "/m_rhino_sting.xm"},
    {"stress32", std::string(QUINTAVELL_SOURCE_DIR) + "/bench/data/stress32.xm"},
};

std::vector<uint8_t> read_song(const Song& song) {
  std::ifstream file(song.path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int16_t chunk[chunk_frames * 2];

// Loads the song and renders song_frames of it through the calls a program
// uses, in the peers' pieces; false when it does not load.
bool render_ours(const std::vector<uint8_t>& bytes) {
  bool loaded = player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY) != 0;
  for (int64_t done = 0; loaded && done < song_frames; done += chunk_frames) player_render(chunk, chunk_frames);
  benchmark::DoNotOptimize(chunk);
  player_stop();
  return loaded;
}

#if QUINTAVELL_HAVE_PEERS
int16_t* const peer_chunk = chunk;

bool render_xmp(const std::vector<uint8_t>& bytes) {
  xmp_context context = xmp_create_context();
  bool loaded = xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) == 0;
  if (loaded) {
    xmp_start_player(context, rate, 0);  // 0: 16-bit signed stereo
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    for (int64_t done = 0; done < song_frames; done += chunk_frames)
      xmp_play_buffer(context, peer_chunk, sizeof chunk, 0);  // 0: loop without end
    benchmark::DoNotOptimize(peer_chunk);
    xmp_end_player(context);
    xmp_release_module(context);
  }
  xmp_free_context(context);
  return loaded;
}

bool render_openmpt(const std::vector<uint8_t>& bytes) {
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
  if (module == nullptr) return false;
  openmpt_module_set_repeat_count(module, -1);  // -1: loop without end
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);  // 2 taps: linear
  for (int64_t done = 0; done < song_frames; done += chunk_frames)
    openmpt_module_read_interleaved_stereo(module, rate, chunk_frames, peer_chunk);
  benchmark::DoNotOptimize(peer_chunk);
  openmpt_module_destroy(module);
  return true;
}
#endif

using Renderer = bool (*)(const std::vector<uint8_t>&);

void render_song(benchmark::State& state, Renderer render, const Song* song) {
  std::vector<uint8_t> bytes = read_song(*song);
  for (auto _ : state) {
    if (!render(bytes)) {
      state.SkipWithError(("cannot load " + song->path).c_str());
      break;
    }
  }
  // Seconds of sound per second of rendering.
  state.counters["x_realtime"] = benchmark::Counter(song_seconds, benchmark::Counter::kIsIterationInvariantRate);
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

// Names: render/PLAYER/SONG; the time of one iteration is one song.
const bool registered = [] {
  for (const Player& player : players)
    for (const Song& song : songs)
      benchmark::RegisterBenchmark((std::string("render/") + player.name + "/" + song.name).c_str(), render_song,
                                   player.render, &song)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
