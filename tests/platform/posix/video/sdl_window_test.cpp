// The SDL presentation, run for real without a display through SDL's
// offscreen video driver: the whole program shows its pictures through SDL
// windows and textures in each depth, and what it presents is the picture
// a headless run presents.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Runs the program to its third picture, capturing the second; the exit status.
int run(const std::string& video, const std::string& modes, const std::string& capture) {
  // QUINTAVELL_TICKS fixes the stars, so both runs draw the same pictures.
  const std::string command = "env -u QUINTAVELL_VIDEO " + video +
                              " QUINTAVELL_AUDIO=null QUINTAVELL_TICKS=4242 QUINTAVELL_MODES=" +
                              modes + " QUINTAVELL_ESCAPE_AFTER=3 QUINTAVELL_CAPTURE=2:" + capture +
                              " '" QUINTAVELL_EXE "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SdlPresentation, ShowsWhatAHeadlessRunShowsInEachDepth) {
  for (const char* modes : {"bgr32", "rgb24", "bgr555"}) {
    SCOPED_TRACE(modes);
    const std::string stem = testing::TempDir() + "stand_in_" + std::to_string(getpid()) + "_";
    const std::string headless = stem + "headless_" + modes + ".bmp";
    const std::string shown = stem + "sdl_" + modes + ".bmp";
    ASSERT_EQ(run("QUINTAVELL_VIDEO=headless", modes, headless), 0);
    ASSERT_EQ(run("SDL_VIDEODRIVER=offscreen", modes, shown), 0);
    const std::vector<char> expected = file_bytes(headless);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(expected == file_bytes(shown));
    std::remove(headless.c_str());
    std::remove(shown.c_str());
  }
}

}  // namespace
