// quintavell-play as a user runs it, without a terminal: its options in
// their standard forms, its errors, rendering whole songs to files, to
// stdout and into directories, several files in turn, and --info.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tools/xm_writer/xm_writer.h"
#include "tests/support/run_program.h"

namespace {

// The executable's path comes from the build. It is pasted unquoted into the shell command lines
// given to run_program, so it must hold no spaces or shell characters. The interruption test
// instead passes it to execl directly.
const std::string play_exe = QUINTAVELL_PLAY_EXE;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// size or content comparison instead of a crash.
std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fresh directory of its own for each test.
std::string fresh_directory(const std::string& name) {
  const std::string path = testing::TempDir() + "play_" + name;
  // Clearing first matters because several tests count directory entries or check that a file is
  // absent, and leftovers from an earlier run would upset both. Tests must pass different names,
  // since the directories share one parent.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// `orders` orders of one 4-row pattern at speed 3: 2,646 frames a row, 10,584
// an order; a tone from the first row.
std::string write_song(const std::string& path, const std::string& title, int orders) {
  // At tempo 125 a tick lasts 2.5 / 125 s = 20 ms, which is 882 frames at 44,100 a second. Speed 3
  // makes a row 3 * 882 = 2,646 frames, and four rows make an order of 0.24 s. The sizes and times
  // expected throughout the tests follow from these numbers, so changing the speed or the row
  // count here changes them too.
  XmModule m;
  m.name = title;
  m.speed = 3;
  // The orders repeat pattern 0, so the song's length grows in proportion to their number while
  // the file still holds one pattern.
  m.orders.assign(orders, 0);
  m.patterns = {xm_pattern(4)};
  m.instruments.push_back(xm_instrument(xm_square_sample(32, 60)));
  m.patterns[0].set(0, 0, xm_cell("C-4", 1));
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns a string.
  EXPECT_TRUE(xm_write_file(m, path));
  return path;
}

// 4 rows of 2,646 frames, at 4 bytes a frame (two channels of 16 bits): 42,336 bytes.
constexpr size_t order_bytes = 4 * 2646 * 4;  // a WAV's data bytes for one order

TEST(PlayOptions, StandardFormsOfTheOptions) {
  const std::string dir = fresh_directory("forms");
  const std::string song = write_song(dir + "/-weird.xm", "weird", 2);
  const std::string out = dir + "/out.wav";
  // The 44-byte WAV header, then half a second at 44,100 frames a second: 44 + 22,050 * 4 = 88,244
  // bytes.
  const size_t half_second = 44 + 22050 * 4;
  // The file size tells whether an option's value was taken in. The song has 2 orders: --loop=2
  // plays it once and then twice more, 2 * 3 = 6 orders; -l1 gives 2 * 2 = 4; --start=1 skips the
  // first order and leaves one.
  const struct {
    std::string arguments;
    // The expected size of the output file; 0 marks the case that must fail and write no render.
    size_t bytes;
  } cases[] = {
      {"--wav=" + out + " --seconds=0.5 -- " + song, half_second},
      {"-w " + out + " -s 0.5 -- " + song, half_second},
      {"-w" + out + " -s0.5 -q -- " + song, half_second},
      {"--wav " + out + " --loop=2 -- " + song, 44 + 6 * order_bytes},
      {"--wav " + out + " --loop 2 -- " + song, 44 + 6 * order_bytes},
      {"--wav " + out + " -l1 -- " + song, 44 + 4 * order_bytes},
      {"--wav " + out + " --start=1 -- " + song, 44 + order_bytes},
      {"-- " + song + " --wav " + out, 0},  // after --, every word is a file
  };
  for (const auto& c : cases) {
    // Without this, a run that wrote nothing could pass on the file left by the case before it.
    std::filesystem::remove(out);
    // The null device is there for the last case, where --wav is no longer an option and the song
    // is played instead of rendered.
    ProgramRun r = run_program("QUINTAVELL_AUDIO=null " + play_exe + " " + c.arguments + " </dev/null");
    // Here --wav is itself taken for a file name, so the message complains of a missing file
    // called --wav, and the status is 1 for a file that failed, not 2 for a bad command line.
    if (c.bytes == 0) {
      EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.output;
      EXPECT_NE(r.output.find("--wav: No such file"), std::string::npos) << r.output;
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.arguments << "\n" << r.output;
    EXPECT_EQ(read_text(out).size(), c.bytes) << c.arguments;
  }
}

// Status 2 stands for a request refused for its options, their combination or the environment;
// status 1 for a file, device or render that failed. The two long durations show the difference:
// 1e9 seconds is refused as a value, while 86400 is accepted and fails later, since 86,400 *
// 44,100 * 4 is about 15.2 billion bytes and a WAV file's 32-bit sizes end near 4.29 billion.
TEST(PlayOptions, ErrorsNameWhatIsWrongAndGiveTheirStatus) {
  const std::string dir = fresh_directory("errors");
  const std::string song = write_song(dir + "/song.xm", "song", 1);
  const struct {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {play_exe, 2, "no module given"},
      {play_exe + " --bogus " + song, 2, "unknown option --bogus"},
      {play_exe + " -x " + song, 2, "unknown option -x"},
      {play_exe + " " + song + " --seconds", 2, "--seconds needs a value"},
      {play_exe + " --seconds 0 " + song, 2, "--seconds takes a number"},
      {play_exe + " --seconds 1e9 " + song, 2, "--seconds takes a number"},
      {play_exe + " --loop=x " + song, 2, "--loop takes a count"},
      {play_exe + " --start 256 " + song, 2, "--start takes an order"},
      {play_exe + " --wav a.wav --ticks b.txt " + song, 2, "one at a time"},
      {play_exe + " --wav " + dir + "/x.wav " + song + " " + song, 2, "several files need a directory"},
      {play_exe + " --wav - " + song + " " + song, 2, "several files need a directory"},
      {play_exe + " --wav " + song + " " + song, 2, "is one of the input files"},
      {play_exe + " --wav " + dir + " " + song + " " + dir + "/../errors/song.xm", 2, "two songs would be written"},
      {"QUINTAVELL_AUDIO=speakers " + play_exe + " " + song, 2, "QUINTAVELL_AUDIO=\"speakers\""},
      {"QUINTAVELL_AUDIO=none " + play_exe + " " + song, 1, "no sound device could be opened"},
      {play_exe + " --wav " + dir + "/x.wav " + dir, 1, dir + ": is a directory"},
      {play_exe + " --wav " + dir + "/x.wav " + dir + "/missing.xm", 1, "missing.xm: No such file or directory"},
      {play_exe + " --wav " + dir + "/x.wav --start 5 " + song, 2, "--start lies beyond the song's orders"},
      {play_exe + " --wav " + dir + "/x.wav --loop " + song, 2, "plays without end"},
      {play_exe + " --ticks " + dir + "/x.txt --loop " + song, 2, "plays without end"},
      {play_exe + " --version --bogus", 2, "unknown option --bogus"},
      {play_exe + " -o " + dir + "/x.wav --format wave " + song, 2, "--format takes one of wav, flac"},
      {play_exe + " -o " + dir + "/x.xyz " + song, 2, "its extension names no format; give --format"},
      {play_exe + " -o " + dir + "/x.wav --bits 20 " + song, 2, "--bits takes 16 or 24"},
      {play_exe + " -o " + dir + "/x.flac --float " + song, 2, "flac holds no float values"},
      {play_exe + " -o " + dir + "/x.ogg --bits 24 " + song, 2, "ogg holds no 24-bit values"},
      {play_exe + " -o " + dir + "/x.mp3 --rate 96000 " + song, 2, "mp3 holds no sound at 96000 frames a second; --rate takes 8000, 11025,"},
      {play_exe + " -o " + dir + "/x.wav --bits 24 --float " + song, 2, "--float and --bits go one at a time"},
      {play_exe + " --wav " + dir + "/x.wav --format flac " + song, 2, "--wav writes WAV files"},
      {play_exe + " -o " + dir + "/x.wav --gain 101 " + song, 2, "--gain takes decibels"},
      {play_exe + " --gain 3 " + song, 2, "--gain on the sound device takes 0 dB or less"},
      {play_exe + " --gain -3 --ticks " + dir + "/x.txt " + song, 2, "--gain applies to a render"},
      {play_exe + " --info --mono " + song, 2, "--mono applies to a render"},
      {play_exe + " -o " + dir + "/none/ " + song + " " + song, 2, "/none/': no such directory"},
      {play_exe + " -o " + dir + "/none/ --format flac " + song, 2, "/none/': no such directory"},
      {play_exe + " --ticks " + dir + "/none/ " + song, 2, "/none/': no such directory"},
      {play_exe + " --info --start 1 " + song, 2, "--start applies to playing or rendering, not to --info"},
      {play_exe + " --info -s 3 " + song, 2, "--seconds applies to playing or rendering, not to --info"},
      {play_exe + " --info --loop=2 " + song, 2, "--loop applies to playing or rendering, not to --info"},
      {play_exe + " --info --solo 2 " + song, 2, "--solo applies to playing or rendering, not to --info"},
      {play_exe + " --info --rate 48000 " + song, 2, "--rate applies to playing or rendering, not to --info"},
      {play_exe + " --wav " + dir + "/x.wav --shuffle " + song, 2, "--shuffle applies to playing"},
      {play_exe + " --wav " + dir + "/x.wav --seconds 86400 " + song, 1, "longer than a WAV file holds"},
  };
  for (const auto& c : cases) {
    ProgramRun r = run_program(c.command + " </dev/null");
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.command << "\n" << r.output;
    // rfind with position 0 can match only at the start, so this is a prefix test: the error must
    // be the first thing printed, under the program's name.
    EXPECT_EQ(r.output.rfind("quintavell-play: ", 0), 0u) << r.output;
  }
  EXPECT_EQ(read_text(song).substr(0, 17), "Extended Module: ");  // the input refused as output is intact
  // Many of the cases above name x.wav as their output, so one check after the loop shows that
  // none of these refusals left a file behind, not even those found after the song was loaded.
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.wav"));
}

TEST(PlayOptions, HelpListsEveryOptionAndKeyAndVersionNamesTheProgram) {
  ProgramRun help = run_program(play_exe + " --help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"--wav", "--ticks", "--ticks-limit", "--seconds", "--loop", "--start", "--info", "--quiet",
                           "--help", "--version", "-q", "space", "+ and -", "arrows", "n and p", "Escape",
                           "QUINTAVELL_AUDIO", "Exit status"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
  // The manual page and the README's table name every option the help names.
  const std::string manual = read_text(std::string(QUINTAVELL_SOURCE_DIR) + "/docs/quintavell-play.1");
  const std::string readme = read_text(std::string(QUINTAVELL_SOURCE_DIR) + "/README.md");
  // Walks through the help text itself, so an option added there must also be added to the manual
  // page and the README for this test to pass. An option is found by the space before its two
  // dashes.
  for (size_t at = help.output.find(" --"); at != std::string::npos; at = help.output.find(" --", at + 1)) {
    // The name starts 3 characters after the match, past the space and both dashes, and runs on
    // over lower-case letters and hyphens: " --ticks-limit N" gives "ticks-limit".
    const size_t end = help.output.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 3);
    const std::string name = help.output.substr(at + 3, end - at - 3);
    if (name.empty()) continue;  // "--" alone
    // The manual page's source writes each hyphen of an option as a backslash and a hyphen, so
    // ticks-limit is looked for as \-\-ticks\-limit.
    std::string roff = "\\-\\-";
    for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(roff), std::string::npos) << "--" << name << " in the manual page";
    // Just the opening backquote is matched, since in the README a value may follow the name
    // before the closing one.
    EXPECT_NE(readme.find("`--" + name), std::string::npos) << "--" << name << " in the README";
  }
  ProgramRun version = run_program(play_exe + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("quintavell-play ", 0), 0u) << version.output;
  EXPECT_EQ(std::count(version.output.begin(), version.output.end(), '\n'), 1);
}

TEST(PlayOptions, WavToStdoutIsTheSameFileWithItsSizesInTheHeader) {
  const std::string dir = fresh_directory("stdout");
  const std::string song = write_song(dir + "/song.xm", "song", 3);
  ASSERT_EQ(run_program(play_exe + " --wav " + dir + "/file.wav " + song).status, 0);
  // Standard output is a regular file here, while the run through cat below gives the player a
  // pipe, which cannot be sought in. Both must yield the bytes of the named file.
  ASSERT_EQ(run_program(play_exe + " --wav - " + song + " > " + dir + "/piped.wav").status, 0);
  const std::string file = read_text(dir + "/file.wav");
  EXPECT_EQ(file.size(), 44 + 3 * order_bytes);
  EXPECT_EQ(read_text(dir + "/piped.wav"), file);
  // Through a pipe: the header cannot be rewritten later, so it holds the sizes from the start.
  ProgramRun piped = run_program(play_exe + " --wav - " + song + " | cat");
  // Comparing the whole output also shows that no title or progress text is mixed into the sound
  // data.
  EXPECT_EQ(piped.output, file);
  ASSERT_EQ(run_program(play_exe + " --ticks " + dir + "/ticks.txt " + song).status, 0);
  EXPECT_EQ(run_program(play_exe + " --ticks - " + song).output, read_text(dir + "/ticks.txt"));
}

TEST(PlayOptions, SeveralFilesIntoADirectoryGiveOneFilePerSong) {
  const std::string dir = fresh_directory("directory");
  const std::string a = write_song(dir + "/a.xm", "a", 1);
  const std::string b = write_song(dir + "/b.song.xm", "b", 2);
  const std::string out = fresh_directory("directory_out");
  // The missing file stands between the two good ones, so b.song.wav can exist only if the program
  // went on after the failure.
  ProgramRun r = run_program(play_exe + " --wav " + out + " " + a + " " + dir + "/missing.xm " + b);
  EXPECT_EQ(r.status, 1) << r.output;  // the missing one failed; the others were written
  EXPECT_NE(r.output.find("missing.xm: No such file"), std::string::npos) << r.output;
  EXPECT_EQ(read_text(out + "/a.wav").size(), 44 + order_bytes);
  // Only the last extension is replaced: b.song.xm becomes b.song.wav, not b.wav.
  EXPECT_EQ(read_text(out + "/b.song.wav").size(), 44 + 2 * order_bytes);
  // Exactly the two renders: the missing song left neither an empty nor a temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 2);
  ASSERT_EQ(run_program(play_exe + " --ticks " + out + " " + a).status, 0);
  EXPECT_EQ(read_text(out + "/a.txt").rfind("F O R T k", 0), 0u);
}

// An interrupted render leaves the file that was there as it was and no
// temporary file beside it, and ends as the signal would.
TEST(PlayOptions, AnInterruptedRenderLeavesNoHalfFile) {
  const std::string dir = fresh_directory("interrupted");
  const std::string song = write_song(dir + "/song.xm", "song", 1);
  const std::string out = dir + "/out.wav";
  std::ofstream(out) << "the earlier render";
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // The test forks and executes the player itself, without a shell between, so that child is the
    // player's own process id: kill reaches the player, and waitpid reports how the player ended.
    const pid_t child = fork();
    if (child == 0) {
      const rlimit no_core = {0, 0};  // SIGQUIT would leave a core file
      setrlimit(RLIMIT_CORE, &no_core);
      // The render must be long enough to be caught midway yet short enough to be accepted: 20,000
      // s * 44,100 * 4 is about 3.53 billion bytes, still under the 32-bit limit of a WAV file.
      execl(play_exe.c_str(), play_exe.c_str(), "--wav", out.c_str(), "--seconds", "20000", song.c_str(), nullptr);
      // Reached only when execl fails. _exit ends the child without running the test program's
      // exit handlers a second time, and the plain exit status then fails the WIFSIGNALED check in
      // the parent.
      _exit(127);
    }
    // Until the temporary file exists, then a little more.
    for (int i = 0; i < 200; ++i) {
      // The directory starts with two entries, the song and the earlier render; a third is the
      // temporary file. The wait is bounded at 200 * 5 ms, about a second.
      if (std::distance(std::filesystem::directory_iterator(dir), {}) > 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, number);
    int status;
    waitpid(child, &status, 0);
    // The process must have died of the signal, not exited with a status of its own, so that a
    // calling shell sees an interruption.
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(number);
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_EQ(read_text(out), "the earlier render") << strsignal(number);
    // Two entries again, which is also the state the next signal's round relies on when it waits
    // for a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "a temporary file was left";
  }
}

// What is not a regular file (a FIFO here, /dev/null alike) is written in
// place, not renamed over; a symbolic link stays a link to the file it names.
TEST(PlayOptions, DevicesAndLinksStayWhatTheyAre) {
  const std::string dir = fresh_directory("in_place");
  const std::string song = write_song(dir + "/song.xm", "song", 1);
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so cat is started first, in the
  // background. The timeout keeps cat from waiting forever if the player does not open the FIFO,
  // and the final wait lets cat finish its file before its size is read.
  ProgramRun r = run_program("timeout 10 cat " + fifo + " > " + dir + "/through_fifo.wav & " + play_exe + " --wav " + fifo + " " + song +
                  "; wait");
  EXPECT_EQ(r.status, 0) << r.output;
  struct stat info;
  // lstat looks at the name itself and does not follow a link, so a regular file or a link put in
  // the FIFO's place would show.
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(read_text(dir + "/through_fifo.wav").size(), 44 + order_bytes);

  // A file replaced keeps its permissions; a new one gets the umask's.
  std::ofstream(dir + "/real.wav") << "old";
  // 0600 differs from what a new file gets under the usual umask of 022, which is 0644, so
  // permissions that were not carried over would be noticed.
  ASSERT_EQ(chmod((dir + "/real.wav").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir + "/real.wav", dir + "/link.wav");
  ASSERT_EQ(run_program(play_exe + " --wav " + dir + "/link.wav " + song).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.wav"));
  EXPECT_EQ(read_text(dir + "/real.wav").size(), 44 + order_bytes);
  ASSERT_EQ(stat((dir + "/real.wav").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(run_program("umask 027; " + play_exe + " --wav " + dir + "/new.wav " + song).status, 0);
  ASSERT_EQ(stat((dir + "/new.wav").c_str(), &info), 0);
  // A new file asks for 0666, and the umask 027 takes away group write and everything for others:
  // 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // A relative link through another, the last one dangling: the file is
  // made where the chain ends, and both links stay.
  std::filesystem::create_directories(dir + "/sub");
  // A relative link is resolved from the directory that holds it. first.wav leads to
  // sub/second.wav, whose target.wav then means sub/target.wav; resolving it from the first link's
  // directory would put the file one level too high.
  std::filesystem::create_symlink("sub/second.wav", dir + "/first.wav");
  std::filesystem::create_symlink("target.wav", dir + "/sub/second.wav");
  ASSERT_EQ(run_program(play_exe + " -o " + dir + "/first.wav " + song).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/first.wav"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/sub/second.wav"));
  EXPECT_EQ(read_text(dir + "/sub/target.wav").size(), 44 + order_bytes);
}

TEST(PlayOptions, SeveralFilesPlayInTurnAndAFailureDoesNotStopThem) {
  const std::string dir = fresh_directory("several");
  const std::string a = write_song(dir + "/a.xm", "first song", 1);
  const std::string b = write_song(dir + "/b.xm", "", 2);  // no title: the file name stands for it
  std::ofstream(dir + "/bad.xm") << "not a module";
  ProgramRun r = run_program("QUINTAVELL_AUDIO=null " + play_exe + " " + a + " " + dir + "/bad.xm " + b + " </dev/null");
  EXPECT_EQ(r.status, 1);
  // Times are rounded to tenths: one order lasts 0.24 s and shows as 0.2, two last 0.48 s and show
  // as 0.5. The escaped bytes are the UTF-8 form of the dash. Comparing the whole text also fixes
  // the order, with the error between the two songs.
  EXPECT_EQ(r.output, "first song \xe2\x80\x94 0:00.2\nquintavell-play: " + dir +
                          "/bad.xm: not an XM module\nb.xm \xe2\x80\x94 0:00.5\n");
  // Without a UTF-8 character set the dash is plain ASCII.
  ProgramRun plain = run_program("LC_ALL=C QUINTAVELL_AUDIO=null " + play_exe + " " + a + " </dev/null");
  EXPECT_EQ(plain.output, "first song - 0:00.2\n");
  ProgramRun quiet = run_program("QUINTAVELL_AUDIO=null " + play_exe + " -q " + a + " </dev/null");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output, "");
}

TEST(PlayOptions, InfoDescribesEachFileWithoutPlaying) {
  const std::string dir = fresh_directory("info");
  const std::string song = write_song(dir + "/song.xm", "information", 3);
  XmModule named;
  named.flags = 0;  // Amiga frequencies
  // The module keeps the writer's default speed and tempo, reported below as 6/125: 8 rows * 6
  // ticks * 20 ms = 0.960 s.
  named.patterns = {xm_pattern(8)};
  // The empty name makes the summary's rule visible: all six samples are counted, but the unnamed
  // one is passed over in the list, which stops after four names and ends in dots instead of
  // "pad".
  for (const char* name : {"kick", "", "snare", "hat", "bass", "pad"}) {
    named.instruments.push_back(xm_instrument(xm_sine_sample(2000, 100)));
    named.instruments.back().samples[0].name = name;
  }
  const std::string whole = dir + "/named.xm";
  ASSERT_TRUE(xm_write_file(named, whole));
  // The full size is measured before the cut is set, and after the whole file has been written, so
  // both files come from the same module and differ by 1,500 bytes at the end.
  named.truncate_to = xm_write(named).size() - 1500;  // into the last two samples' data
  const std::string cut = dir + "/cut.xm";
  ASSERT_TRUE(xm_write_file(named, cut));

  // With the audio set to none, opening a device would fail, so the descriptions below show that
  // --info does without one.
  ProgramRun r = run_program("QUINTAVELL_AUDIO=none " + play_exe + " --info " + song + " " + whole + " " + cut + " " + dir +
                  "/missing.xm");
  EXPECT_EQ(r.status, 1) << r.output;  // the missing one
  // The output is split where the second and third paths first appear, which relies on the files
  // being described in command-line order under their paths. The last part runs to the end and so
  // includes the message about the missing file.
  const size_t second = r.output.find(whole), third = r.output.find(cut);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  const std::string first_info = r.output.substr(0, second), second_info = r.output.substr(second, third - second),
                    third_info = r.output.substr(third);
  // Three orders of 0.24 s make the 0:00.720 expected here.
  for (const char* text : {"information", "version      1.04", "channels     4", "orders       3, restart at 0",
                           "patterns     1", "instruments  1", "samples      1", "linear", "3/125",
                           "length       0:00.720", "truncated    no"})
    EXPECT_NE(first_info.find(text), std::string::npos) << text << "\n" << first_info;
  for (const char* text : {"instruments  6", "samples      6: \"kick\", \"snare\", \"hat\", \"bass\", ...", "Amiga",
                           "6/125", "length       0:00.960", "truncated    no"})
    EXPECT_NE(second_info.find(text), std::string::npos) << text << "\n" << second_info;
  EXPECT_NE(third_info.find("truncated    1500 bytes missing at the end"), std::string::npos) << third_info;
  EXPECT_NE(third_info.find("missing.xm: No such file"), std::string::npos) << third_info;

  // Played or rendered, a truncated file gets one warning line; -q leaves it out.
  ProgramRun warned = run_program(play_exe + " --wav " + dir + "/cut.wav " + cut);
  // A truncated song still counts as rendered: the warning does not change the status.
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.output, "quintavell-play: " + cut + ": warning: 1500 bytes missing at the end: the rest plays as silence\n");
  EXPECT_EQ(run_program(play_exe + " -q --wav " + dir + "/cut.wav " + cut).output, "");
}

// The bytes --info finds missing are counted over the file's blocks as the
// loader takes them: in the older layout too, and with a sample count whose
// high byte the loader leaves aside.
TEST(PlayOptions, InfoCountsMissingBytesAsTheLoaderReadsTheFile) {
  const std::string dir = fresh_directory("info_layouts");
  struct Case {
    const char* name;
    uint16_t version;
    // Written to the first instrument in place of its true count of one sample. In 0x0101 the low
    // byte is that 1; taken whole it would mean 257 samples, and the reader would look for headers
    // that are not there.
    uint16_t stored_sample_count;
    size_t cut;  // bytes taken off the end
    const char* expected;
  };
  const Case cases[] = {
      {"older_whole", 0x0103, 1, 0, "truncated    no"},
      {"older_cut", 0x0102, 1, 700, "truncated    700 bytes missing at the end"},
      {"count_high_byte", 0x0104, 0x0101, 0, "truncated    no"},
  };
  for (const Case& c : cases) {
    XmModule m;
    m.version = c.version;
    m.patterns = {xm_pattern(8)};
    for (const char* name : {"kick", "snare"}) {
      m.instruments.push_back(xm_instrument(xm_sine_sample(2000, 100)));
      m.instruments.back().samples[0].name = name;
    }
    // Only the first instrument gets the odd count, so a wrong reading would also misplace the
    // second one, whose sample name is checked below.
    m.instruments[0].stored_sample_count = c.stored_sample_count;
    // With no cut, truncate_to keeps its default and the file is written whole.
    if (c.cut != 0) m.truncate_to = xm_write(m).size() - c.cut;
    const std::string path = dir + "/" + c.name + ".xm";
    ASSERT_TRUE(xm_write_file(m, path));
    const ProgramRun r = run_program("QUINTAVELL_AUDIO=none " + play_exe + " --info " + path);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find("samples      2: \"kick\", \"snare\""), std::string::npos) << c.name << "\n" << r.output;
  }
}

// --shuffle plays each file once in some order; --repeat plays the list
// again after its end, until q.
TEST(PlayOptions, ShuffleAndRepeatTheList) {
  const std::string dir = fresh_directory("shuffle");
  std::string files;
  for (const std::string name : {"one", "two", "three", "four"}) {
    files += ' ';
    files += write_song(dir + "/" + name + ".xm", name, 1);
  }
  ProgramRun shuffled = run_program("QUINTAVELL_AUDIO=null " + play_exe + " -z" + files + " </dev/null");
  EXPECT_EQ(shuffled.status, 0);
  // Shuffled order cannot be predicted, so the test counts instead: four lines, with four
  // different titles found among them, mean that each song was played exactly once.
  EXPECT_EQ(std::count(shuffled.output.begin(), shuffled.output.end(), '\n'), 4) << shuffled.output;
  for (const std::string name : {"one \xe2\x80\x94", "two \xe2\x80\x94", "three \xe2\x80\x94", "four \xe2\x80\x94"})
    EXPECT_NE(shuffled.output.find(name), std::string::npos) << shuffled.output;

  // The keys come through a pipe: nothing for two seconds, then q. That q is what ends a list that
  // would otherwise repeat without end, and quitting this way gives status 0.
  ProgramRun repeated = run_program("(sleep 2; echo q) | QUINTAVELL_AUDIO=null " + play_exe + " --repeat --shuffle " +
                                    dir + "/one.xm " + dir + "/two.xm");
  EXPECT_EQ(repeated.status, 0);
  const auto count = [&](const std::string& name) {
    size_t n = 0;
    for (size_t at = repeated.output.find(name); at != std::string::npos; at = repeated.output.find(name, at + 1)) ++n;
    return n;
  };
  // A round of both songs takes about 0.48 s, so some four fit into the two seconds; asking for
  // two leaves room for a slow machine.
  EXPECT_GE(count("one \xe2\x80\x94"), 2u) << repeated.output;  // 0.2 s each: several rounds in 2 s
  EXPECT_GE(count("two \xe2\x80\x94"), 2u) << repeated.output;
  // A list of files that all fail is not tried again and again.
  EXPECT_EQ(run_program(play_exe + " --repeat /nonexistent.xm </dev/null").status, 1);
}

}  // namespace
