// The player's examples as a user runs them, built against the library that
// gets installed: the render gives quintavell-play's WAV byte for byte and
// renders at the rate asked, the mix holds the music alone until the jingle
// starts, the player plays until Enter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// The song the tests below play. Its title is the "Neon Drift" they look for in the output, so a
// different song here needs those strings changed too.
const std::string music = std::string(QUINTAVELL_SOURCE_DIR) + "/resources/music.xm";

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector and no
// error, so callers check the size before they trust a comparison.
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
    // More than a bare 44-byte header, so that two missing or empty files cannot pass as equal.
    ASSERT_GT(expected.size(), 44u);
    EXPECT_TRUE(read_file(ours) == expected) << seconds << " s";
  }
}

// Reads four bytes, lowest first: 44 AC 00 00 gives 0x44 + 0xAC * 256 = 44100. The caller makes
// sure that at + 3 lies inside the vector. The top byte is widened to unsigned before its shift,
// because a value of 0x80 or more would not fit a signed int.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// 8000 and 192000 are the ends of the accepted range; the next test asks for one less and one more
// and gets the usage text.
TEST(Examples, RenderToWavRendersAtTheRateAsked) {
  for (const uint32_t rate : {8000u, 22050u, 48000u, 192000u}) {
    const std::string out = testing::TempDir() + "rate_" + std::to_string(rate) + ".wav";
    const ProgramRun rendered = run_program(std::string(QUINTAVELL_EXAMPLE_RENDER_TO_WAV) + " " + music + " " + out +
                                            " 0.5 " + std::to_string(rate));
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    const std::vector<uint8_t> wav = read_file(out);
    ASSERT_GE(wav.size(), 44u);
    // In the plain 44-byte WAV header the sample rate stands at byte 24 and the size of the sound
    // data at byte 40.
    EXPECT_EQ(le32(wav, 24), rate);
    // Half a second of frames, 4 bytes each (16-bit stereo): 22050 gives 11025 frames and 44100
    // bytes. The rates listed are even, so the division loses nothing.
    EXPECT_EQ(le32(wav, 40), rate / 2 * 4) << rate;
    EXPECT_EQ(wav.size(), 44 + rate / 2 * 4) << rate;
  }
}

// Status 2 goes with arguments that are refused, status 1 with a file that cannot be used: here
// one that exists but is no song, and an output in a directory that does not exist.
TEST(Examples, RenderToWavNamesWhatFails) {
  const std::string example = QUINTAVELL_EXAMPLE_RENDER_TO_WAV;
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"", 2, "usage"},
      {music + " " + testing::TempDir() + "x.wav 0", 2, "usage"},
      {music + " " + testing::TempDir() + "x.wav 1 7999", 2, "usage"},
      {music + " " + testing::TempDir() + "x.wav 1 192001", 2, "usage"},
      {std::string(QUINTAVELL_SOURCE_DIR) + "/README.md " + testing::TempDir() + "x.wav", 1, "README.md: "},
      {music + " /nonexistent/dir/x.wav 1", 1, "x.wav: cannot be created"},
  };
  for (const Case& c : cases) {
    const ProgramRun outcome = run_program(example + " " + c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << ": " << outcome.output;
  }
}

TEST(Examples, PlayUntilEnterPlaysAndStopsOnEnter) {
  // echo supplies the one newline that stands for Enter, and the status of the pipeline is that of
  // its last command, the example.
  const ProgramRun played = run_program("echo | env QUINTAVELL_AUDIO=null " + std::string(QUINTAVELL_EXAMPLE_PLAY_UNTIL_ENTER) + " " + music);
  EXPECT_EQ(played.status, 0) << played.output;
  EXPECT_NE(played.output.find("Playing \"Neon Drift\""), std::string::npos) << played.output;
  EXPECT_NE(played.output.find("Stopped after"), std::string::npos) << played.output;
  const ProgramRun missing = run_program("echo | env QUINTAVELL_AUDIO=null " + std::string(QUINTAVELL_EXAMPLE_PLAY_UNTIL_ENTER) + " /no/such.xm");
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("/no/such.xm: "), std::string::npos) << missing.output;
}

TEST(Examples, MixTwoSongsHoldsTheMusicAloneUntilTheJingle) {
  const std::string jingle = std::string(QUINTAVELL_XM_CORPUS_DIR) + "/m_rhino_sting.xm";
  const std::string mixed = testing::TempDir() + "mixed.wav";
  const std::string alone = testing::TempDir() + "alone.wav";
  const ProgramRun mix = run_program(std::string(QUINTAVELL_EXAMPLE_MIX_TWO_SONGS) + " " + music + " " + jingle + " " +
                                     mixed + " 3 1.5");
  ASSERT_EQ(mix.status, 0) << mix.output;
  ASSERT_EQ(run_program(std::string(QUINTAVELL_EXAMPLE_RENDER_TO_WAV) + " " + music + " " + alone + " 3").status, 0);
  const std::vector<uint8_t> with_jingle = read_file(mixed), music_alone = read_file(alone);
  // 3 s at 44100 frames a second. Equal sizes must be settled first, since the comparisons below
  // walk music_alone by the length of with_jingle.
  ASSERT_EQ(with_jingle.size(), 44u + 3 * 44100 * 4);
  ASSERT_EQ(music_alone.size(), with_jingle.size());
  // 1.5 * 44100 = 66150 frames of 4 bytes, after the header.
  const size_t jingle_starts = 44 + 66150 * 4;  // 1.5 s
  EXPECT_TRUE(std::equal(with_jingle.begin(), with_jingle.begin() + jingle_starts, music_alone.begin()));
  // One differing byte is enough: this shows that the jingle is heard, not that it is mixed
  // correctly.
  EXPECT_FALSE(std::equal(with_jingle.begin() + jingle_starts, with_jingle.end(), music_alone.begin() + jingle_starts));

  const ProgramRun usage = run_program(std::string(QUINTAVELL_EXAMPLE_MIX_TWO_SONGS) + " " + music + " " + jingle);
  EXPECT_EQ(usage.status, 2) << usage.output;
  // Reuses the path of the mix, whose bytes are already in memory by now.
  const ProgramRun missing = run_program(std::string(QUINTAVELL_EXAMPLE_MIX_TWO_SONGS) + " " + music + " /no/such.xm " +
                                         mixed);
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("/no/such.xm: "), std::string::npos) << missing.output;
}

}  // namespace
