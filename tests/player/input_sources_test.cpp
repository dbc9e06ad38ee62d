// The file and resource kinds, and every module of the corpus (tests/data/xm).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/player/load_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int load_file(const fs::path& path) { return load_from(path.c_str(), 2, 0); }

TEST_F(LoadTest, FileKindReadsLikeTheMemoryKind) {
  XmModule m = small_module();
  m.name = "from a file";
  m.instruments.push_back(xm_instrument(sample_of({3, 2, 1})));
  m.instruments.push_back(xm_instrument(sample_of({7, 8})));
  fs::path path = fs::temp_directory_path() / ("quintavell_loader_" + std::to_string(getpid()) + ".xm");
  for (size_t cut : {size_t{0}, size_t{336 + 9 + 16 + 263 + 40 + 1}}) {  // whole; cut in the first sample's data
    m.truncate_to = cut ? std::optional<size_t>(cut) : std::nullopt;
    ASSERT_TRUE(xm_write_file(m, path.string()));
    ASSERT_EQ(load_file(path), 1);
    expect_sound_module();
    EXPECT_STREQ(title, "from a file");
    EXPECT_EQ(module.instruments[0].samples[0]->data[0], 3 * 256);
    EXPECT_EQ(module.instruments[0].samples[0]->length, cut ? 1u : 3u);
    EXPECT_EQ(module.instruments[1].sample_count, cut ? 0u : 1u);  // beyond the cut: zeros
  }
  fs::remove(path);
}

TEST_F(LoadTest, MissingFileAndMissingResourceDeliverNothing) {
  EXPECT_EQ(load_file("no/such/file.xm"), 0);
  EXPECT_EQ(module_load_failure, LoadFailure::not_xm);
  EXPECT_EQ(load_from(MAKEINTRESOURCEA(9999), 0, 0), 0);
  EXPECT_EQ(module_load_failure, LoadFailure::not_xm);
}

TEST_F(LoadTest, ProgramModuleLoadsFromItsResource) {
  ASSERT_EQ(load_from(MAKEINTRESOURCEA(104), 0, 0), 1) << load_failure_text(module_load_failure);
  expect_sound_module();
}

// Every file of the corpus either loads into sound records or is refused with a reason.
TEST_F(LoadTest, CorpusLoadsOrIsRefused) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(QUINTAVELL_XM_CORPUS_DIR))
    if (entry.path().extension() == ".xm") files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::vector<uint8_t> bytes = file_bytes(path);
    int loaded = load_bytes(bytes);
    if (loaded) {
      expect_sound_module();
    } else {
      EXPECT_NE(module_load_failure, LoadFailure::ok);
    }
    EXPECT_EQ(load_file(path), loaded);  // the file kind agrees
    HeapDestroy(player_heap);
    player_heap = HeapCreate(0, 0, 0);
  }
}

TEST_F(LoadTest, KnownCorpusVerdicts) {
  struct Case {
    const char* file;
    LoadFailure failure;
  };
  const Case cases[] = {
      {"ice21_ambiguous.xm", LoadFailure::not_xm},
      {"f_load_xm_zero_samples.xm", LoadFailure::no_channels},
      {"f_load_xm_invalid_instsize.xm", LoadFailure::bad_header_size},
      {"m_JUHO_-_Ihana_paiva.xm", LoadFailure::ok},  // ends inside its last instrument headers
      {"m_rhino_sting.xm", LoadFailure::ok},
  };
  for (const Case& c : cases) {
    load_bytes(file_bytes(fs::path(QUINTAVELL_XM_CORPUS_DIR) / c.file));
    EXPECT_EQ(module_load_failure, c.failure) << c.file;
  }
}

}  // namespace
