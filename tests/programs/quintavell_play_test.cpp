// The two programs as a user runs them: quintavell with its music, and
// quintavell-play in its three modes and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/layout_song.h"
#include "tools/xm_writer/xm_writer.h"
#include "tests/support/run_program.h"

namespace {

// The tests run the built programs through shell command lines and judge them by exit status,
// captured text and the files they leave in the temporary directory. Expected values come from
// small modules written on the spot, from arithmetic on row and frame counts, or from a second run
// of the player that serves as the reference. Where a file is written more than once or only its
// presence is tested, it is removed before the run, so an old copy cannot pass for a new result.
const std::string play_exe = QUINTAVELL_PLAY_EXE;
const std::string intro_exe = QUINTAVELL_EXE;
const std::string music = std::string(QUINTAVELL_SOURCE_DIR) + "/resources/music.xm";
const std::string song = std::string(QUINTAVELL_XM_CORPUS_DIR) + "/m_rhino_sting.xm";

// A file that is missing or cannot be opened gives an empty vector, not an error, so callers check
// for emptiness or size themselves.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// TempDir() ends with a path separator, so the name can be appended directly.
std::string temp(const std::string& name) { return testing::TempDir() + name; }

// Counts newline characters, so a last line without its newline is not counted.
size_t count_lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(PlayProgram, UsageAndLoadErrorsGiveOneLineAndTheirStatus) {
  struct ErrorCase {
    std::string arguments;
    int status;
    std::string names;  // what the message must mention
  } cases[] = {
      {"", 2, "no module"},
      {"--bogus " + song, 2, "unknown option"},
      {"--wav", 2, "--wav needs a value"},  // the usage lines name --wav anyway
      {"--seconds 0 " + song, 2, "--seconds"},
      {"--seconds x " + song, 2, "--seconds"},
      {"no/such/file.xm", 1, "no/such/file.xm: No such file or directory"},
      {"--wav " + temp("x.wav") + " " + QUINTAVELL_XM_CORPUS_DIR + "/ice21_ambiguous.xm", 1, "ice21_ambiguous.xm: "},
      {"--ticks " + temp("x.txt") + " " + QUINTAVELL_SOURCE_DIR + "/resources/quintavell.rc", 1, "quintavell.rc: "},
  };
  // Status 2 stands for a bad command line and status 1 for a file that could not be read or
  // played. The redirection is taken by the shell, so in the bare "--wav" case the option really
  // is the last argument and has no value.
  for (const ErrorCase& c : cases) {
    ProgramRun r = run_program(play_exe + " " + c.arguments + " </dev/null");
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.names), std::string::npos) << r.output;
    // Only the file errors are held to a single line; a command line error may print usage lines
    // as well.
    if (c.status == 1) {
      EXPECT_EQ(count_lines(r.output), 1u) << r.output;
    }
  }
  ProgramRun help = run_program(play_exe + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--ticks"), std::string::npos);
}

TEST(PlayProgram, TicksDumpHasAHeaderThenOneLinePerChannelAfterEachTick) {
  const std::string path = temp("song_ticks.txt");
  ASSERT_EQ(run_program(play_exe + " --ticks " + path + " --seconds 1 " + song).status, 0);
  std::ifstream file(path);
  std::string header;
  std::getline(file, header);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(header.rfind("F O R T k period", 0), 0u) << header;
  std::istringstream columns(header);
  // Columns are counted as blank-separated words, so a column name containing a blank would throw
  // off the count that every data line is compared with.
  const size_t column_count = std::distance(std::istream_iterator<std::string>(columns), {});
  EXPECT_EQ(column_count, 20u);
  std::string line;
  long previous_frames = -1;
  size_t lines = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    // Extraction stops at the first field that is not an integer, so the size check below catches
    // malformed fields as well as missing ones.
    std::vector<long> values{std::istream_iterator<long>(fields), {}};
    ASSERT_EQ(values.size(), column_count) << line;
    // Equal frames are allowed because the channels of one tick share the same frame; the starting
    // value of -1 lets frame 0 pass.
    EXPECT_GE(values[0], previous_frames);
    EXPECT_LT(values[0], 44100);  // one second of frames
    previous_frames = values[0];
    ++lines;
  }
  EXPECT_GT(lines, 0u);
}

// BPM 65535 on 32 channels: one tick a frame, 32 lines a tick, about 70 MB
// of dump a second. A dump that reaches its limit is given up, with a
// message, and leaves no file; --ticks-limit raises the limit or lifts it.
TEST(PlayProgram, TicksDumpStopsAtItsLimit) {
  XmModule m;
  m.channels = 32;
  m.bpm = 65535;
  m.patterns.push_back(xm_pattern(64));
  const std::string module_path = temp("fast_tempo.xm");
  ASSERT_TRUE(xm_write_file(m, module_path));
  const std::string path = temp("fast_ticks.txt");
  struct Case {
    std::string arguments;
    int status;
    uint64_t largest;  // the dump's size at most
    std::string message;
  } cases[] = {
      {"--ticks-limit 100K --seconds 5", 1, 100 * 1024, "--ticks-limit"},
      {"--ticks-limit 2000000 --seconds 5", 1, 2000000, "limit of 2000000 bytes"},
      {"--ticks-limit 0 --seconds 0.05", 0, UINT64_MAX, ""},
      {"--seconds 0.05", 0, UINT64_MAX, ""},
      {"--ticks-limit 5X --seconds 1", 2, 0, "--ticks-limit takes a size"},
      {"--ticks-limit -1 --seconds 1", 2, 0, "--ticks-limit takes a size"},
      {"--ticks-limit 99999999999999999999G --seconds 1", 2, 0, "--ticks-limit takes a size"},
  };
  for (const Case& c : cases) {
    std::remove(path.c_str());
    ProgramRun r = run_program(play_exe + " --ticks " + path + " " + c.arguments + " " + module_path);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    if (c.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.arguments << ": no part of a dump is left";
      continue;
    }
    const std::vector<uint8_t> dump = read_file(path);
    const std::string text(dump.begin(), dump.end());
    EXPECT_LE(dump.size(), c.largest) << c.arguments;
    ASSERT_FALSE(dump.empty()) << c.arguments;
    EXPECT_EQ(dump.back(), '\n') << c.arguments;
    EXPECT_EQ((count_lines(text) - 1) % 32, 0u) << c.arguments << ": the header, then whole ticks";
  }
}

// Into a pipe the player writes one line per song, no status line redrawn.
// Versions 0x0102 and 0x0103 store the instruments first and the sample data
// last; the same song written in their layouts plays tick for tick as in the
// 0x0104 layout.
TEST(PlayProgram, OlderLayoutsPlayAsTheCurrentOne) {
  std::string dumps[3];
  // 0x0104 has to stay first, since dumps[0] is the reference for the other two.
  const uint16_t versions[] = {0x0104, 0x0103, 0x0102};
  for (int v = 0; v < 3; ++v) {
    const std::string module_path = temp("layout_" + std::to_string(versions[v]) + ".xm");
    ASSERT_TRUE(xm_write_file(layout_song(versions[v]), module_path));
    const std::string dump_path = module_path + ".ticks";
    ProgramRun r = run_program(play_exe + " --ticks " + dump_path + " --seconds 8 " + module_path);
    ASSERT_EQ(r.status, 0) << versions[v] << "\n" << r.output;
    const std::vector<uint8_t> dump = read_file(dump_path);
    dumps[v].assign(dump.begin(), dump.end());
  }
  // Without this, three dumps holding little more than a header would compare equal and prove
  // nothing.
  EXPECT_GT(count_lines(dumps[0]), 1000u);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both dumps in full.
  EXPECT_TRUE(dumps[1] == dumps[0]) << "version 0x0103 plays differently";
  EXPECT_TRUE(dumps[2] == dumps[0]) << "version 0x0102 plays differently";
}

TEST(PlayProgram, LivePlayIntoAPipeNamesTheSongAndQuitsOnQ) {
  ProgramRun r = run_program("printf q | QUINTAVELL_AUDIO=null " + play_exe + " " + song);
  EXPECT_EQ(r.status, 0) << r.output;
  // The whole output is compared, so any status line or escape sequence written to the pipe fails
  // the test. The three escaped bytes are a dash in UTF-8.
  EXPECT_EQ(r.output, "rhino sting \xe2\x80\x94 1:50\n");
  ProgramRun silent = run_program("QUINTAVELL_AUDIO=none " + play_exe + " --seconds 1 " + song + " </dev/null");
  EXPECT_EQ(silent.status, 1);
  EXPECT_NE(silent.output.find("sound device"), std::string::npos) << silent.output;
}

// A song read from stdin is no source of keys: the bytes after it (here
// q's) are not taken for them, and the song plays its second on the
// device, which writes at least what a render of that second holds.
TEST(PlayProgram, ASongFromStdinIsNoSourceOfKeys) {
  const std::string heard = temp("stdin_keys_device.wav"), rendered = temp("stdin_keys_render.wav");
  ASSERT_EQ(run_program(play_exe + " --seconds 1 --wav " + rendered + " " + song).status, 0);
  for (const char* path : {"/dev/stdin", "/dev/fd/0"}) {
    SCOPED_TRACE(path);
    std::filesystem::remove(heard);
    ProgramRun r = run_program("(cat " + song + "; printf qqqq) | QUINTAVELL_AUDIO=wav:" + heard + " " + play_exe +
                               " --seconds 1 " + path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GE(read_file(heard).size(), read_file(rendered).size());
  }
}

// Three 4-row orders at speed 3 (2,646 frames a row), the restart position
// at order 1: the first pass plays 12 rows, each later one 8.
std::string restart_song() {
  // At 125 BPM a tick lasts 44100 * 2.5 / 125 = 882 frames, and three ticks make the 2,646 of a
  // row.
  XmModule m;
  m.speed = 3;
  m.orders = {0, 1, 2};
  m.restart_position = 1;
  m.patterns = {xm_pattern(4), xm_pattern(4), xm_pattern(4)};
  m.instruments.push_back(xm_instrument(xm_sine_sample(32, 100)));
  m.patterns[0].set(0, 0, xm_cell("C-4", 1));
  const std::string path = temp("restart_song.xm");
  EXPECT_TRUE(xm_write_file(m, path));
  return path;
}

TEST(PlayProgram, WavHoldsTheWholeSongOnceOrWithItsLoops) {
  const std::string song_path = restart_song();
  const std::string out = temp("whole_song.wav");
  struct Case {
    std::string options;
    size_t frames;
  } cases[] = {
      {"", 12 * 2646},
      {"--loop 2", (12 + 2 * 8) * 2646},
      {"--loop 0", 12 * 2646},
      {"--seconds 0.5", 22050},
      {"--loop --seconds 0.5", 22050},
  };
  for (const Case& c : cases) {
    std::remove(out.c_str());
    ProgramRun r = run_program(play_exe + " --wav " + out + " " + c.options + " " + song_path);
    EXPECT_EQ(r.status, 0) << c.options << "\n" << r.output;
    EXPECT_EQ(read_file(out).size(), 44 + 4 * c.frames) << c.options;
  }
  ProgramRun endless = run_program(play_exe + " --wav " + out + " --loop " + song_path);
  EXPECT_EQ(endless.status, 2);
  EXPECT_NE(endless.output.find("without end"), std::string::npos) << endless.output;
}

// The whole program's music, as the wav device heard it, is the start of the
// same song rendered offline from resources/music.xm.
TEST(IntroProgram, PlaysItsMusicUntilEscape) {
  const std::string heard = temp("intro_heard.wav");
  const std::string rendered = temp("intro_rendered.wav");
  ProgramRun intro = run_program("QUINTAVELL_AUDIO=wav:" + heard + " QUINTAVELL_VIDEO=headless QUINTAVELL_ESCAPE_AFTER=60 " + intro_exe);
  ASSERT_EQ(intro.status, 0) << intro.output;
  ASSERT_EQ(run_program(play_exe + " --wav " + rendered + " --seconds 10 " + music).status, 0);
  std::vector<uint8_t> a = read_file(heard);
  std::vector<uint8_t> b = read_file(rendered);
  // Also guarantees that skipping the 44 header bytes below stays inside the data.
  ASSERT_GT(a.size(), 44u + 65536u) << "the intro played no more than the pre-filled buffer";
  // std::equal reads as many bytes from `b` as `a` holds, so the ten-second rendering must be at
  // least as long as what was heard.
  ASSERT_LE(a.size(), b.size());
  // The headers are left out because they store the lengths, which differ between the two files.
  EXPECT_TRUE(std::equal(a.begin() + 44, a.end(), b.begin() + 44)) << "the heard music differs";
}

TEST(IntroProgram, RunsSilentWithoutASoundDevice) {
  const std::string picture = temp("silent_frame.bmp");
  std::remove(picture.c_str());
  ProgramRun intro = run_program("QUINTAVELL_AUDIO=none QUINTAVELL_VIDEO=headless QUINTAVELL_ESCAPE_AFTER=30 QUINTAVELL_CAPTURE=20:" +
                  picture + " " + intro_exe);
  EXPECT_EQ(intro.status, 0) << intro.output;
  // A missing picture reads as empty too, so this one check covers both no file and an empty file.
  EXPECT_FALSE(read_file(picture).empty()) << "no frame was drawn";
}

}  // namespace
