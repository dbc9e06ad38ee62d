// The player's examples as a user runs them, built against the library that
// gets installed: the render gives quintavell-play's WAV byte for byte, the
// player plays until Enter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Runs the two example programs through the shell and judges them by exit status, printed text and
// written files. The render example is compared with the command-line player on the same module
// and length, so a change in either one's output shows up here. The interactive example gets its
// Enter from a pipe and uses the null audio output.
const std::string music = std::string(QUINTAVELL_SOURCE_DIR) + "/resources/music.xm";

// A file that cannot be opened gives an empty vector, not an error, so callers must check the size
// before comparing.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Examples, RenderToWavWritesWhatQuintavellPlayWrites) {
  // A whole number of seconds, and a length that ends inside a block.
  for (const std::string seconds : {"3", "0.7"}) {
    const std::string ours = testing::TempDir() + "example_" + seconds + ".wav";
    const std::string cli = testing::TempDir() + "cli_" + seconds + ".wav";
    const ProgramRun rendered = run_program(std::string(QUINTAVELL_EXAMPLE_RENDER_TO_WAV) + " " + music + " " + ours + " " + seconds);
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    EXPECT_NE(rendered.output.find("\"Neon Drift\""), std::string::npos) << rendered.output;
    ASSERT_EQ(run_program(std::string(QUINTAVELL_PLAY_EXE) + " --wav " + cli + " --seconds " + seconds + " " + music).status, 0);
    const std::vector<uint8_t> expected = read_file(cli);
    // More than the 44-byte WAV header: two empty or missing files would otherwise compare equal
    // below.
    ASSERT_GT(expected.size(), 44u);
    // Compared inside EXPECT_TRUE so that a mismatch reports the length in seconds and no sample
    // bytes.
    EXPECT_TRUE(read_file(ours) == expected) << seconds << " s";
  }
}

TEST(Examples, RenderToWavNamesWhatFails) {
  const std::string example = QUINTAVELL_EXAMPLE_RENDER_TO_WAV;
  // Wrong arguments, a length of 0 included, end with status 2; a file that fails ends with 1. The
  // README case gives no length and still gets as far as reading the module, so the length is
  // optional.
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"", 2, "usage"},
      {music + " " + testing::TempDir() + "x.wav 0", 2, "usage"},
      {std::string(QUINTAVELL_SOURCE_DIR) + "/README.md " + testing::TempDir() + "x.wav", 1, "README.md: not an XM module"},
      {music + " /nonexistent/dir/x.wav 1", 1, "x.wav: cannot be created"},
  };
  for (const Case& c : cases) {
    const ProgramRun outcome = run_program(example + " " + c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << ": " << outcome.output;
  }
}

TEST(Examples, PlayUntilEnterPlaysAndStopsOnEnter) {
  // echo supplies the single newline that stands for Enter.
  const ProgramRun played = run_program("echo | env QUINTAVELL_AUDIO=null " + std::string(QUINTAVELL_EXAMPLE_PLAY_UNTIL_ENTER) + " " + music);
  EXPECT_EQ(played.status, 0) << played.output;
  EXPECT_NE(played.output.find("Playing \"Neon Drift\""), std::string::npos) << played.output;
  EXPECT_NE(played.output.find("Stopped after"), std::string::npos) << played.output;
  const ProgramRun missing = run_program("echo | env QUINTAVELL_AUDIO=null " + std::string(QUINTAVELL_EXAMPLE_PLAY_UNTIL_ENTER) + " /no/such.xm");
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("/no/such.xm: not an XM module"), std::string::npos) << missing.output;
}

}  // namespace
