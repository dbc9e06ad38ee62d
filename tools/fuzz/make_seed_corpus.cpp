// fuzz_seed_corpus LOAD_DIR SEQUENCER_DIR SONG_DIR [XM_DIR]
//
// Writes the seed corpora of the three fuzz targets: the XM writer's seed
// modules and every .xm file of XM_DIR into LOAD_DIR, the sequencer's seed
// byte strings into SEQUENCER_DIR, the seed modules behind scripts of calls
// into SONG_DIR. Exit status 0, or 1 when a file cannot
// be read or written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/fuzz/fuzz_entries.h"

namespace {

bool write_all(const std::filesystem::path& dir, const std::vector<FuzzSeed>& seeds) {
  for (const FuzzSeed& seed : seeds) {
    std::ofstream out(dir / seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "fuzz_seed_corpus: %s: cannot be written\n", (dir / seed.name).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: fuzz_seed_corpus LOAD_DIR SEQUENCER_DIR SONG_DIR [XM_DIR]\n");
    return 1;
  }
  const std::filesystem::path load_dir = argv[1], sequencer_dir = argv[2], song_dir = argv[3];
  std::error_code error;
  for (const auto& dir : {load_dir, sequencer_dir, song_dir}) std::filesystem::create_directories(dir, error);
  if (!write_all(load_dir, fuzz_seed_modules()) || !write_all(sequencer_dir, fuzz_seed_sequencer_inputs()) ||
      !write_all(song_dir, fuzz_seed_song_inputs()))
    return 1;
  if (argc == 5) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[4], error)) {
      if (entry.path().extension() != ".xm") continue;
      std::filesystem::copy_file(entry.path(), load_dir / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing, error);
      if (error) {
        std::fprintf(stderr, "fuzz_seed_corpus: %s: %s\n", entry.path().c_str(), error.message().c_str());
        return 1;
      }
    }
    if (error) {
      std::fprintf(stderr, "fuzz_seed_corpus: %s: %s\n", argv[4], error.message().c_str());
      return 1;
    }
  }
  return 0;
}
