// The environment controls of the real binaries, given wrong values: each
// bad value is named in one line and ends the program with status 2 before
// anything runs; a capture that cannot be written makes the status non-zero.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

size_t lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

bool exists(const std::string& path) { return std::ifstream(path).good(); }

struct BadValue {
  const char* variable;
  const char* value;
};

TEST(Controls, EveryBadValueIsNamedAndEndsTheProgramBeforeItRuns) {
  const BadValue cases[] = {
      {"QUINTAVELL_ESCAPE_AFTER", "-1"},
      {"QUINTAVELL_ESCAPE_AFTER", "99999999999999999999"},
      {"QUINTAVELL_ESCAPE_AFTER", "abc"},
      {"QUINTAVELL_ESCAPE_AFTER", ""},
      {"QUINTAVELL_ESCAPE_AFTER", "5x"},
      {"QUINTAVELL_ESCAPE_AFTER", " 5"},
      {"QUINTAVELL_TICKS", "-5"},
      {"QUINTAVELL_TICKS", "abc"},
      {"QUINTAVELL_TICKS", "4294967296"},
      {"QUINTAVELL_TICKS", ""},
      {"QUINTAVELL_CAPTURE", "5:/nonexistent/dir/x.bmp"},
      {"QUINTAVELL_CAPTURE", "0:x.bmp"},
      {"QUINTAVELL_CAPTURE", "x.bmp"},
      {"QUINTAVELL_CAPTURE", "5:"},
      {"QUINTAVELL_CAPTURE", "5:/"},
      {"QUINTAVELL_MODES", "rgb32,bogus"},
      {"QUINTAVELL_MODES", "rgb32,,rgb24"},
      {"QUINTAVELL_MODES", ""},
      {"QUINTAVELL_MODES", "rgb32,palette8"},  // surface formats no converter takes
      {"QUINTAVELL_MODES", "rgb444"},
      {"QUINTAVELL_AUDIO", "garbage"},
      {"QUINTAVELL_AUDIO", "nullx"},
      {"QUINTAVELL_AUDIO", "wav:"},
      {"QUINTAVELL_AUDIO", "wav:/nonexistent/dir/x.wav"},
      {"QUINTAVELL_AUDIO", ""},
      {"QUINTAVELL_VIDEO", "garbage"},
      {"QUINTAVELL_VIDEO", ""},
  };
  // A run that started would capture its first frame here.
  const std::string first_frame = testing::TempDir() + "controls_first_frame.bmp";
  for (const BadValue& c : cases) {
    const std::string setting = std::string(c.variable) + "='" + c.value + "'";
    SCOPED_TRACE(setting);
    std::remove(first_frame.c_str());
    const bool sets_capture = std::string(c.variable) == "QUINTAVELL_CAPTURE";
    const ProgramRun r = run_program("env QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO=null QUINTAVELL_ESCAPE_AFTER=3 " +
                          (sets_capture ? "" : "QUINTAVELL_CAPTURE=1:" + first_frame + " ") + setting +
                          " timeout 20 '" QUINTAVELL_EXE "'");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(lines(r.output), 1u) << r.output;
    EXPECT_NE(r.output.find(std::string(c.variable) + "=\"" + c.value + "\""), std::string::npos) << r.output;
    EXPECT_FALSE(exists(first_frame)) << "the program ran";
  }
  std::remove(first_frame.c_str());

  // The player on the command line reads the same controls.
  const ProgramRun play = run_program("env QUINTAVELL_AUDIO=garbage timeout 20 '" QUINTAVELL_PLAY_EXE "' '" QUINTAVELL_SOURCE_DIR
                           "/resources/music.xm' </dev/null");
  EXPECT_EQ(play.status, 2) << play.output;
  EXPECT_NE(play.output.find("QUINTAVELL_AUDIO=\"garbage\""), std::string::npos) << play.output;
}

TEST(Controls, ACaptureThatCannotBeWrittenMakesTheStatusNonZero) {
  // /dev/full opens, then refuses every byte.
  const ProgramRun r = run_program("env QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO=null QUINTAVELL_ESCAPE_AFTER=3"
                        " QUINTAVELL_CAPTURE=2:/dev/full timeout 20 '" QUINTAVELL_EXE "'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(lines(r.output), 1u) << r.output;
  EXPECT_NE(r.output.find("/dev/full"), std::string::npos) << r.output;
}

}  // namespace
