// stress_render [--songs N] [--threads N] [--seconds S] [--made N] FOLDER
//
// Many songs on many threads at once: renders N songs (64 unless given) made
// from the .xm files of FOLDER and N songs made with the XM writer (none
// unless given; see made_songs.h), by name, from the first again once they
// run out (files that do not open are left out and named), on N threads (16) at
// the same time, each song at its own rate and with its own plan of seeks,
// channel volumes and render lengths, at most S seconds of sound (16) each.
// Every song is first rendered alone, on this thread with no other running;
// the renders together must then give the same values frame for frame, the
// same results of every call and the same positions. Prints one line; exit
// status 0 when every song agrees with its render alone, 1 when one does not
// (each is named), 2 for a wrong command line or a folder without songs.
//
// Built on the public header alone, as a program of its own would be.
#include <quintavell/quintavell.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tools/stress/made_songs.h"

namespace {

struct SongFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// One song's work: which file, at what rate and in what way it is played.
struct Plan {
  const SongFile* file;
  uint32_t rate;
  int32_t passes;
  uint32_t rules;
  int index;  // the song's number, from which its seeks and lengths are chosen
};

// The rates mixed over the songs: the common ones, the extremes of the range
// and two that divide nothing evenly.
constexpr uint32_t rates[] = {44100, 48000, 22050, 96000, QV_MIN_RATE, 32000, 11025, QV_MAX_RATE, 37800, 44099};

// 64-bit FNV-1a over everything a song gives: its values, the results of its
// calls and its positions.
struct Digest {
  uint64_t value = 14695981039346656037ull;  // the FNV offset basis
  void add(const void* bytes, size_t count) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) value = (value ^ at[i]) * 1099511628211ull;  // the FNV prime
  }
  void add(uint64_t number) { add(&number, sizeof number); }
};

void add_position(Digest& digest, const qv_song* song) {
  qv_position p;
  qv_get_position(song, &p);
  const int64_t fields[] = {static_cast<int64_t>(p.frame), static_cast<int64_t>(p.ms), p.pass, p.order, p.pattern,
                            p.row, p.tick, p.speed, p.bpm, p.level_left, p.level_right, p.ended};
  digest.add(fields, sizeof fields);
}

struct Outcome {
  bool opened = false;
  uint64_t digest = 0;
  uint64_t frames = 0;
};

// Renders `frames` frames in pieces of odd lengths, 16-bit and float in turn.
uint64_t render_stretch(qv_song* song, Digest& digest, uint64_t frames, int seed, std::vector<int16_t>& s16,
                        std::vector<float>& floats) {
  uint64_t done = 0;
  for (int piece = 0; done < frames; ++piece) {
    const size_t asked = std::min<uint64_t>(frames - done, 97 + (seed * 131 + piece * 389) % 3001);
    size_t given;
    if ((seed + piece) % 3 == 0) {
      given = qv_render_float(song, floats.data(), asked);
      digest.add(floats.data(), given * 2 * sizeof(float));
    } else {
      given = qv_render_s16(song, s16.data(), asked);
      digest.add(s16.data(), given * 2 * sizeof(int16_t));
    }
    digest.add(given);
    done += given;
    if (given < asked) break;  // the end of the last pass
  }
  return done;
}

// Plays a song as its plan says. The same plan gives the same outcome
// wherever and with whatever else it runs.
Outcome play(const Plan& plan, uint32_t seconds) {
  Outcome outcome;
  qv_options options = QV_OPTIONS_INIT;
  options.rate = plan.rate;
  options.passes = plan.passes;
  options.rules = plan.rules;
  qv_status status;
  qv_song* song = qv_open_memory(plan.file->bytes.data(), plan.file->bytes.size(), &options, &status);
  if (song == nullptr) return outcome;
  outcome.opened = true;
  Digest digest;
  std::vector<int16_t> s16(2 * 4096);
  std::vector<float> floats(2 * 4096);
  const qv_info* info = qv_get_info(song);
  const int i = plan.index;
  const uint64_t budget = uint64_t{seconds} * plan.rate;
  const uint64_t length = qv_length_ms(song);
  digest.add(length);

  // A start, a seek by time into the song, a jump to an order, one channel
  // muted and another halved, and the rest of the budget.
  uint64_t frames = render_stretch(song, digest, budget / 8, i, s16, floats);
  // A seek runs the song forward to where it lands, as rendering would: it
  // goes at most five times the budget into the song.
  const uint64_t seek_ms = std::min<uint64_t>(length > 0 ? length * static_cast<uint64_t>(i * 7 % 10) / 10
                                                         : 1000u * (i % 5),
                                              5000u * seconds);
  digest.add(static_cast<uint64_t>(qv_seek_ms(song, seek_ms)));
  add_position(digest, song);
  frames += render_stretch(song, digest, budget / 4, i + 1, s16, floats);
  if (info->order_count > 0) {
    digest.add(static_cast<uint64_t>(qv_seek_order(song, i % info->order_count, i * 3 % 8)));
    add_position(digest, song);
  }
  qv_set_channel_volume(song, i % std::max(info->channels, 1), 0);
  qv_set_channel_volume(song, (i + 1) % std::max(info->channels, 1), 32);
  frames += render_stretch(song, digest, budget - std::min(budget, frames), i + 2, s16, floats);
  add_position(digest, song);
  for (int channel = 0; channel < info->channels && channel < 32; ++channel) {
    qv_channel state;
    qv_get_channel(song, channel, &state);
    digest.add(&state, sizeof state);
  }
  qv_close(song);
  outcome.digest = digest.value;
  outcome.frames = frames;
  return outcome;
}

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int usage() {
  std::fprintf(stderr, "usage: stress_render [--songs N] [--threads N] [--seconds S] [--made N] FOLDER\n");
  return 2;
}

// A whole number from 1 to 4096, or 0 when the text is not one.
int count_argument(const char* text) {
  char* end;
  const long value = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && value >= 1 && value <= 4096 ? static_cast<int>(value) : 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int songs = 64, threads = 16, seconds = 16, made = 0;
  const char* folder = nullptr;
  for (int k = 1; k < argc; ++k) {
    int* setting = std::strcmp(argv[k], "--songs") == 0     ? &songs
                   : std::strcmp(argv[k], "--threads") == 0 ? &threads
                   : std::strcmp(argv[k], "--seconds") == 0 ? &seconds
                   : std::strcmp(argv[k], "--made") == 0    ? &made
                                                            : nullptr;
    if (setting != nullptr) {
      if (k + 1 == argc || (*setting = count_argument(argv[++k])) == 0) return usage();
    } else if (argv[k][0] == '-' || folder != nullptr) {
      return usage();
    } else {
      folder = argv[k];
    }
  }
  if (folder == nullptr) return usage();

  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().extension() == ".xm") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<SongFile> candidates;
  for (const auto& path : paths) {
    SongFile file{path.filename().string(), {}};
    if (read_file(path, file.bytes)) candidates.push_back(std::move(file));
    else std::printf("stress_render: %s cannot be read; left out\n", path.string().c_str());
  }
  for (int k = 0; k < made; ++k) candidates.push_back({"made_" + std::to_string(k) + ".xm", made_song(k)});
  std::vector<SongFile> files;
  for (SongFile& file : candidates) {
    qv_song* song = qv_open_memory(file.bytes.data(), file.bytes.size(), nullptr, nullptr);
    if (song == nullptr) {
      std::printf("stress_render: %s does not open; left out\n", file.name.c_str());
      continue;
    }
    qv_close(song);
    files.push_back(std::move(file));
  }
  if (files.empty()) {
    std::fprintf(stderr, "stress_render: %s: no song that opens\n", folder);
    return 2;
  }

  std::vector<Plan> plans;
  for (int i = 0; i < songs; ++i)
    plans.push_back({&files[i % files.size()], rates[i % std::size(rates)], i % 4 == 3 ? -1 : 1,
                     static_cast<uint32_t>(i / 2 % 2), i});

  // Alone: one song at a time, no other thread running.
  const auto alone_start = std::chrono::steady_clock::now();
  std::vector<Outcome> alone;
  for (const Plan& plan : plans) alone.push_back(play(plan, static_cast<uint32_t>(seconds)));
  const double alone_seconds = seconds_since(alone_start);

  // Together: the threads take the songs from the last to the first, so that
  // each runs beside other songs than it followed alone.
  const auto together_start = std::chrono::steady_clock::now();
  std::vector<Outcome> together(plans.size());
  std::atomic<int> next{songs};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (int i; (i = next.fetch_sub(1) - 1) >= 0;) together[i] = play(plans[i], static_cast<uint32_t>(seconds));
    });
  for (std::thread& worker : workers) worker.join();
  const double together_seconds = seconds_since(together_start);

  int differing = 0;
  uint64_t frames = 0;
  for (size_t i = 0; i < plans.size(); ++i) {
    frames += alone[i].frames;
    if (alone[i].opened == together[i].opened && alone[i].digest == together[i].digest &&
        alone[i].frames == together[i].frames)
      continue;
    ++differing;
    std::printf("stress_render: song %zu (%s at %u Hz) differs from its render alone\n", i, plans[i].file->name.c_str(),
                plans[i].rate);
  }
  // Songs of different plans give different renders: a count far below the
  // songs would say the renders compared were not the songs' own.
  std::vector<uint64_t> digests;
  for (const Outcome& outcome : alone) digests.push_back(outcome.digest);
  std::sort(digests.begin(), digests.end());
  const size_t distinct = static_cast<size_t>(std::unique(digests.begin(), digests.end()) - digests.begin());
  std::printf("stress_render: %d songs of %zu files on %d threads, %llu frames, %zu distinct renders: %s "
              "(alone %.2f s, together %.2f s)\n",
              songs, files.size(), threads, static_cast<unsigned long long>(frames), distinct,
              differing == 0 ? "each equal to its render alone" : "SOME DIFFER", alone_seconds, together_seconds);
  return differing == 0 ? 0 : 1;
}
