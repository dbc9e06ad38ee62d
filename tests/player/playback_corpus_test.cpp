// Every module of the corpus (tests/data/xm) that loads plays a minute of song time
// without a crash, an allocation, or a voice or envelope leaving its data
// (built with -DQUINTAVELL_SANITIZE=address,undefined, also no read outside it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/channel.h"
#include "player/mixer.h"
#include "player/module.h"
#include "tests/support/program_song.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/render_in_memory.h"

using namespace player;

namespace {

constexpr int64_t minute_frames = 60 * 44100;
constexpr int64_t check_every = 44100;  // a second of frames between checks

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What must hold between ticks: voices inside their samples, envelope points inside their envelopes.
std::string broken_invariant() {
  for (const Voice& v : voices) {
    if (v.sample != nullptr && v.position > v.sample->length) return "voice " + std::to_string(v.index) + " past its sample";
    if (v.direction > 1) return "voice " + std::to_string(v.index) + " direction";
  }
  for (int k = 0; k < module.channel_count; ++k) {
    const Channel& c = channels[k];
    if (c.volume_envelope_point < 0 || c.volume_envelope_point >= envelope_max_points ||
        c.panning_envelope_point < 0 || c.panning_envelope_point >= envelope_max_points)
      return "channel " + std::to_string(k) + " envelope point";
    if (c.volume < 0 || c.volume > 64) return "channel " + std::to_string(k) + " volume";
  }
  return "";
}

TEST(ReplayCorpus, EveryLoadingModulePlaysAMinute) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(QUINTAVELL_XM_CORPUS_DIR))
    if (entry.path().extension() == ".xm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  int played = 0;
  for (const auto& path : files) {
    const std::vector<uint8_t> bytes = read_file(path);
    if (!render_load(bytes)) continue;
    played += 1;
    std::string broken;
    uint64_t allocations = 0;
    for (int64_t done = 0; done < minute_frames && broken.empty(); done += check_every) {
      const uint64_t before = alloc_counter_count();
      render_frames(check_every);
      allocations += alloc_counter_count() - before;
      broken = broken_invariant();
    }
    EXPECT_EQ(broken, "") << path.filename();
    EXPECT_EQ(allocations, 0u) << path.filename();
  }
  EXPECT_GT(played, static_cast<int>(files.size()) / 2);
}

}  // namespace
