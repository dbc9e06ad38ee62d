// Whole runs of the real program, headless and silent, steered through the
// stand-in's environment controls.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the program with the given extra environment (NAME=value words); its
// exit status, 0 .. 255.
int run_program(const std::string& environment) {
  const std::string command = "env QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO=null " + environment +
                              " '" + QUINTAVELL_EXE + "' >/dev/null 2>&1";
  const int result = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(result)) << command;
  return WEXITSTATUS(result);
}

std::string capture_path(const std::string& name) {
  return testing::TempDir() + "intro_capture_" + name + ".bmp";
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

// A captured 24-bit BMP as 0x00RRGGBB, top row first; empty when unreadable.
std::vector<uint32_t> read_capture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  const uint32_t offset = little_endian(bytes, 10, 4);
  const int32_t width = static_cast<int32_t>(little_endian(bytes, 18, 4));
  const int32_t height = static_cast<int32_t>(little_endian(bytes, 22, 4));
  if (width != 640 || (height != 480 && height != -480) || little_endian(bytes, 28, 2) != 24) {
    return {};
  }
  const size_t row_bytes = (640 * 3 + 3) & ~size_t{3};  // rows padded to 4 bytes
  if (bytes.size() < offset + row_bytes * 480) return {};
  std::vector<uint32_t> pixels(640 * 480);
  for (size_t y = 0; y < 480; ++y) {
    const size_t row = offset + (height > 0 ? 479 - y : y) * row_bytes;  // positive: bottom-up
    for (size_t x = 0; x < 640; ++x) {
      pixels[y * 640 + x] = little_endian(bytes, row + 3 * x, 3);  // B, G, R
    }
  }
  return pixels;
}

struct EndingCase {
  const char* environment;
  int status;
  int last_frame;  // the last frame presented, 0 for none
};

TEST(Program, PresentsFramesUntilEscapeAndEndsWithItsStatus) {
  const EndingCase cases[] = {
      {"QUINTAVELL_ESCAPE_AFTER=5", 0, 5},
      {"QUINTAVELL_ESCAPE_AFTER=0", 0, 0},
      {"QUINTAVELL_ESCAPE_AFTER=5 QUINTAVELL_MODES=none", 255, 0},  // -1: no display
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.environment);
    // Frame N is captured when presented; frame N + 1 must not exist, and a
    // run that would end well ends with 1 for the capture it never made.
    for (const int n : {c.last_frame, c.last_frame + 1}) {
      if (n == 0) continue;
      const std::string path = capture_path("frame" + std::to_string(n));
      std::remove(path.c_str());
      const int status = run_program(std::string(c.environment) +
                                     " QUINTAVELL_CAPTURE=" + std::to_string(n) + ":" + path);
      EXPECT_EQ(status, n > c.last_frame && c.status == 0 ? 1 : c.status);
      EXPECT_EQ(exists(path), n <= c.last_frame) << "frame " << n;
      std::remove(path.c_str());
    }
  }
}

// Frame 40 of a run in the given mode, its seed fixed by QUINTAVELL_TICKS.
std::vector<uint32_t> frame_40(const std::string& mode) {
  const std::string path = capture_path(mode);
  std::remove(path.c_str());
  const int status = run_program("QUINTAVELL_MODES=" + mode +
                                 " QUINTAVELL_TICKS=4242 QUINTAVELL_ESCAPE_AFTER=40"
                                 " QUINTAVELL_CAPTURE=40:" +
                                 path);
  EXPECT_EQ(status, 0);
  std::vector<uint32_t> pixels = read_capture(path);
  std::remove(path.c_str());
  return pixels;
}

// Pixels with a channel further than `tolerance` from the reference's.
std::vector<size_t> differences(const std::vector<uint32_t>& shown,
                                const std::vector<uint32_t>& reference, int tolerance) {
  std::vector<size_t> wrong;
  for (size_t i = 0; i < shown.size(); ++i) {
    for (const int shift : {16, 8, 0}) {
      const int a = static_cast<int>(shown[i] >> shift & 0xFF);
      const int b = static_cast<int>(reference[i] >> shift & 0xFF);
      if (std::abs(a - b) > tolerance) {
        wrong.push_back(i);
        break;
      }
    }
  }
  return wrong;
}

struct FormatCase {
  const char* mode;
  int tolerance;  // largest channel difference from the 32-bit picture
};

TEST(Program, AFrameLooksTheSameInEveryScreenFormat) {
  std::vector<uint32_t> reference = frame_40("rgb32");
  ASSERT_EQ(reference.size(), 640u * 480u);
  ASSERT_NE(reference[50 * 640], 0u);  // the top bar: a picture, not a black screen

  // 5-bit channels keep the top five of eight bits: at most 7 off.
  const FormatCase cases[] = {{"rgb555", 7}, {"bgr565", 7}, {"bgr24", 0}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint32_t> shown = frame_40(c.mode);
    ASSERT_EQ(shown.size(), reference.size());
    std::vector<size_t> wrong = differences(shown, reference, c.tolerance);
    if (!wrong.empty()) {
      // The stand-in's tick count can step a millisecond between taking
      // QUINTAVELL_TICKS and the first GetTickCount, which seeds other stars:
      // one more pair of runs tells that from a fault of the display.
      reference = frame_40("rgb32");
      shown = frame_40(c.mode);
      wrong = differences(shown, reference, c.tolerance);
    }
    for (size_t k = 0; k < wrong.size() && k < 3; ++k) {
      ADD_FAILURE() << "pixel " << wrong[k] << ": " << std::hex << shown[wrong[k]] << " for "
                    << reference[wrong[k]];
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels differ";
  }
}

}  // namespace
