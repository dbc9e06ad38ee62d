// The file and resource kinds, and every module of the corpus (tests/data/xm).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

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
    std::vector<uint8_t> contents;
    if (loaded) {
      expect_sound_module();
      contents = loaded_contents();
    } else {
      EXPECT_NE(module_load_failure, LoadFailure::ok);
    }
    const LoadFailure failure = module_load_failure;
    EXPECT_EQ(load_file(path), loaded);  // the file kind agrees, byte for byte
    EXPECT_EQ(module_load_failure, failure);
    if (loaded) {
      EXPECT_EQ(loaded_contents(), contents);
    }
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


XmModule song_with_everything() {
  XmModule m = small_module(6, 16);
  m.name = "padded";
  m.patterns[0].set(3, 5, xm_cell("C-4", 2, 0x30, 0x0A, 0x0F));
  m.patterns.push_back(xm_pattern(8));
  m.patterns[1].set(7, 0, xm_cell("D#5", 1));
  m.orders = {0, 1, 0, 3};
  m.instruments.push_back(xm_instrument(xm_sine_sample(64, 100, XmSampleFormat::pcm16)));
  m.instruments.push_back(xm_instrument(sample_of({5, -5, 7, 100, -128})));
  return m;
}

// A song padded with zeros to 4 GB and beyond loads as it does without the
// padding: sizes and positions are 64-bit. The files are sparse.
TEST_F(LoadTest, SongPaddedBeyondFourGigabytesLoadsAsItself) {
  const std::vector<uint8_t> bytes = xm_write(song_with_everything());
  ASSERT_EQ(load_bytes(bytes), 1);
  const std::vector<uint8_t> expected = loaded_contents();
  fs::path path = fs::temp_directory_path() / ("quintavell_padded_" + std::to_string(getpid()) + ".xm");
  for (uint64_t size : {uint64_t{1} << 32, (uint64_t{1} << 32) + 1000, uint64_t{5} << 32}) {
    SCOPED_TRACE(size);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::resize_file(path, size);
    HeapDestroy(player_heap);
    player_heap = HeapCreate(0, 0, 0);
    ASSERT_EQ(load_file(path), 1) << load_failure_text(module_load_failure);
    EXPECT_EQ(loaded_contents(), expected);
  }
  fs::remove(path);
}

// A pipe cannot seek: the file kind reads it as a stream, forward and only
// as far as the song's own sizes go, so 256 MB of padding behind the song
// are never read and change nothing.
TEST_F(LoadTest, PipeIsReadOnlyAsFarAsTheSongGoes) {
  std::signal(SIGPIPE, SIG_IGN);  // the loader closes the long pipe before its writer is done
  const std::vector<uint8_t> bytes = xm_write(song_with_everything());
  ASSERT_EQ(load_bytes(bytes), 1);
  const std::vector<uint8_t> expected = loaded_contents();
  fs::path path = fs::temp_directory_path() / ("quintavell_pipe_" + std::to_string(getpid()));
  for (uint64_t padding : {uint64_t{0}, uint64_t{256} << 20}) {
    SCOPED_TRACE(padding);
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::thread writer([&] {
      int fd = open(path.c_str(), O_WRONLY);
      if (fd < 0) return;
      bool open_pipe = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      const std::vector<uint8_t> zeros(64 * 1024);
      for (uint64_t left = padding; open_pipe && left != 0;) {
        size_t chunk = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
        ssize_t written = write(fd, zeros.data(), chunk);
        open_pipe = written > 0;
        if (open_pipe) left -= static_cast<uint64_t>(written);
      }
      close(fd);
    });
    HeapDestroy(player_heap);
    player_heap = HeapCreate(0, 0, 0);
    const int loaded = load_file(path);
    writer.join();
    ASSERT_EQ(loaded, 1) << load_failure_text(module_load_failure);
    EXPECT_EQ(loaded_contents(), expected);
  }
  fs::remove(path);
}

// A memory block whose stated size lies beyond what a 64-bit position can
// reach is refused before anything past the header is read.
TEST_F(LoadTest, SourceBeyondSixtyFourBitPositionsIsTooLarge) {
  if (sizeof(uintptr_t) < 8) GTEST_SKIP() << "a memory block's size is 32-bit here";
  const std::vector<uint8_t> bytes = xm_write(song_with_everything());
  EXPECT_EQ(load_from(bytes.data(), 1, UINTPTR_MAX), 0);
  EXPECT_EQ(module_load_failure, LoadFailure::too_large);
}

// The file kind's buffer is invisible: a run of reads and seeks of every
// size, inside, across and beyond its 64 KB and past the end, gives what the
// memory kind gives on the same bytes.
TEST_F(LoadTest, FileKindBufferReadsAndSeeksLikeMemory) {
  std::vector<uint8_t> bytes(300000);
  std::minstd_rand random(7);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  fs::path path = fs::temp_directory_path() / ("quintavell_buffer_" + std::to_string(getpid()) + ".bin");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static SourceReader file, memory;
  input_source_select(file, 2, 0);
  input_source_select(memory, 1, bytes.size());
  file.kind.source_open(file, path.c_str());
  memory.kind.source_open(memory, bytes.data());
  const uint32_t counts[] = {1, 5, 241, 4096, 65535, 65536, 65537, 200000};
  const uint64_t targets[] = {0, 1, 300, 70000, 65536, 299999, 400000};
  std::vector<uint8_t> from_file(200000), from_memory(200000);
  uint64_t position = 0;
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const uint32_t pick = static_cast<uint32_t>(random());
    if (pick % 3 == 0) {
      const uint64_t target = targets[pick / 3 % 7];
      position = file.kind.source_reach(file, target);
      ASSERT_EQ(position, memory.kind.source_reach(memory, target));
      file.kind.source_seek(file, position);
      memory.kind.source_seek(memory, position);
    } else {
      const uint32_t count = counts[pick / 3 % 8];
      std::fill(from_file.begin(), from_file.end(), 0xEE);
      file.kind.source_read(file, from_file.data(), count);
      memory.kind.source_read(memory, from_memory.data(), count);
      ASSERT_TRUE(std::equal(from_file.begin(), from_file.begin() + count, from_memory.begin()));
      position = file.kind.source_reach(file, position + count);
      ASSERT_EQ(position, memory.kind.source_reach(memory, position));
    }
  }
  file.kind.source_close(file);
  fs::remove(path);
}

}  // namespace
