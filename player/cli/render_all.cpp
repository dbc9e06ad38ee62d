// Rendering a list of songs: -j of them at once, each on a thread and a
// qv_song of its own, with one progress line for them all.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "player/cli/cli.h"
#include "player/cli/progress.h"

namespace {

constexpr auto wake_every = std::chrono::milliseconds(20);  // how often the waiting thread looks

// The progress line while the songs render: one song's, or the shelf's.
void draw(Progress* progress, const CliOptions& options, const RenderCount* counts, size_t songs, const std::string& title) {
  double taken;
  if (!progress_due(progress, &taken)) return;
  const uint32_t rate = options.shape.rate;
  if (songs == 1) {
    const uint64_t total = counts[0].total;  // the title is there once the total is
    progress_draw(progress, progress_song_line(total != 0 ? counts[0].title : title, counts[0].done, total, rate, taken, progress_room()));
    return;
  }
  size_t finished = 0;
  double fraction = 0, song_seconds = 0;
  for (size_t i = 0; i < songs; ++i) {
    const uint64_t done = counts[i].done, total = counts[i].total;
    song_seconds += static_cast<double>(done) / rate;
    if (counts[i].finished) {
      ++finished;
      fraction += 1;
    } else if (total != 0) {
      fraction += std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    }
  }
  progress_draw(progress, progress_shelf_line(finished, songs, fraction / static_cast<double>(songs), song_seconds, taken));
}

// The title a single song's line shows: its file name, as the song is not
// opened here.
std::string file_title(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return cli_shown(slash != nullptr ? slash + 1 : path, 0);
}

}  // namespace

int cli_render_all(const CliOptions& options) {
  const size_t songs = options.files.size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t workers = std::min<size_t>(songs, options.jobs != 0 ? options.jobs : cores);
  std::unique_ptr<RenderCount[]> counts(new RenderCount[songs]);
  std::vector<int> statuses(songs, exit_ok);
  std::atomic<size_t> next{0};
  std::atomic<size_t> running{workers};

  // Each worker takes the next song until none is left or a signal came.
  const auto work = [&] {
    for (size_t i; cli_signal_received() == 0 && (i = next++) < songs;)
      statuses[i] = cli_render_song(options, options.files[i], &counts[i]);
    --running;
  };
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) threads.emplace_back(work);

  Progress progress;
  progress_begin(&progress, !options.quiet);
  const std::string title = file_title(options.files[0]);
  while (running != 0) {
    std::this_thread::sleep_for(wake_every);
    draw(&progress, options, counts.get(), songs, title);
  }
  for (std::thread& thread : threads) thread.join();
  progress_end(&progress);
  if (cli_signal_received() != 0) cli_exit_for_signal(cli_signal_received());
  return *std::max_element(statuses.begin(), statuses.end());
}
