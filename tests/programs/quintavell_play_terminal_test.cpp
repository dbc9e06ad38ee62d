// quintavell-play in a pseudo-terminal, as a user at a terminal runs it: the
// status line fits the width (and follows it when it changes), the keys act,
// and on every way out the terminal gets its mode back and a newline.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

namespace {

const std::string play_exe = QUINTAVELL_PLAY_EXE;
using Clock = std::chrono::steady_clock;

// `orders` orders, each its own 16-row pattern at speed 6 (1.92 s), a tone
// in each unless silent; a short song (one 4-row pattern at speed 3, 0.24 s)
// for its end.
std::string write_song(const std::string& name, const std::string& title, int orders, bool is_short = false,
                       bool silent = false) {
  XmModule m;
  m.name = title;
  m.instruments.push_back(xm_instrument(xm_square_sample(32, 60)));
  for (int k = 0; k < orders; ++k) {
    m.patterns.push_back(xm_pattern(is_short ? 4 : 16));
    if (!silent) m.patterns.back().set(0, 0, xm_cell(k % 2 ? "E-4" : "C-4", 1));
  }
  m.orders.clear();
  for (int k = 0; k < orders; ++k) m.orders.push_back(static_cast<uint8_t>(k));
  if (is_short) m.speed = 3;
  const std::string path = testing::TempDir() + "terminal_" + name + ".xm";
  EXPECT_TRUE(xm_write_file(m, path));
  return path;
}

// The program on the slave side of a pseudo-terminal of the given size; the
// test keeps the slave open too, to read its mode.
class TerminalRun {
 public:
  TerminalRun(const std::vector<std::string>& arguments, int columns) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(tcgetattr(slave_, &before_), 0);
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      login_tty(slave_);
      setenv("QUINTAVELL_AUDIO", "null", 1);
      const rlimit no_core = {0, 0};  // SIGQUIT would leave a core file
      setrlimit(RLIMIT_CORE, &no_core);
      std::vector<char*> argv{const_cast<char*>(play_exe.c_str())};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(play_exe.c_str(), argv.data());
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads until `text` appears after `from` in the output (true) or the
  // time runs out (false).
  bool wait_for(const std::string& text, size_t from = 0, int ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() > deadline || !read_some(20)) return false;
    }
    return true;
  }
  void type(const std::string& keys) { EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  void signal(int number) { kill(child_, number); }
  void resize(int columns) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Waits for the end; the exit status, or 128 + the signal that ended it.
  int finish(int ms = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return -1;
      read_some(10);
    }
    ended_ = true;
    while (read_some(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The terminal's mode now against the one before the program started.
  bool mode_restored() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
           now.c_cc[VMIN] == before_.c_cc[VMIN] && now.c_cc[VTIME] == before_.c_cc[VTIME];
  }
  bool echoing() const {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & ECHO) != 0;
  }

  const std::string& output() const { return output_; }

  // Reads until a status line drawn after `from` matches `pattern`, where
  // '?' stands for any digit and everything else is itself, the length
  // included; that line, or the last one drawn when none matched in time.
  std::string wait_for_line(const std::string& pattern, size_t from, int ms = 5000) {
    const auto matches = [&](const std::string& line) {
      if (line.size() != pattern.size()) return false;
      for (size_t i = 0; i < line.size(); ++i)
        if (pattern[i] == '?' ? line[i] < '0' || line[i] > '9' : line[i] != pattern[i]) return false;
      return true;
    };
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const std::vector<std::string> lines = status_lines(from);
      for (const std::string& line : lines)
        if (matches(line)) return line;
      if (Clock::now() > deadline || !read_some(20)) return lines.empty() ? std::string() : lines.back();
    }
  }

  // Every status line drawn: the text between a carriage return and the
  // erase to the end of the line.
  std::vector<std::string> status_lines(size_t from = 0) const {
    std::vector<std::string> lines;
    for (size_t at = output_.find('\r', from); at != std::string::npos; at = output_.find('\r', at + 1)) {
      const size_t end = output_.find("\x1b[K", at);
      if (end == std::string::npos) break;
      const std::string line = output_.substr(at + 1, end - at - 1);
      if (line.find_first_of("\r\n") == std::string::npos) lines.push_back(line);
    }
    return lines;
  }

 private:
  bool read_some(int wait_ms) {
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return wait_ms > 0;
    char chunk[4096];
    const ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0) return false;
    output_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
};

// The line with each digit where the pattern has '?' shown as '?', to
// compare with the pattern.
std::string masked(std::string line, const std::string& pattern) {
  for (size_t i = 0; i < std::min(line.size(), pattern.size()); ++i)
    if (pattern[i] == '?' && line[i] >= '0' && line[i] <= '9') line[i] = '?';
  return line;
}

// The song time shown in a status line: the field after the title.
std::string shown_time(const std::string& line, const std::string& title) {
  return line.substr(line.find(' ', line.find(title)) + 1, 6);
}

// The screens of a silent song (its meter empty), playing, paused, at
// volume 40 and with channels 1 and 3 muted, at 80 and 40 columns: every
// field in its place, whatever the state ('?' is any digit); the muted
// channels take their room from the meter where it has more than its least.
TEST(PlayTerminal, StatusLineScreensAtEightyAndFortyColumns) {
  struct Screen {
    int columns;
    std::string title;
    std::string playing, paused, volume_40, muted;
  } screens[] = {
      {80, "silent",
       "silent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L--------- R---------",
       "silent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L--------- R--------- paused",
       "silent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L--------- R--------- vol 40",
       "silent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L---- R---- vol 40 mute 1,3"},
      {80, "a title of twenty ch",  // cut to make room for the meter
       "a title of twent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L---- R----",
       "a title of twent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L---- R---- paused",
       "a title of twent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L---- R---- vol 40",
       "a title of twent 0:0?.?/0:07 ord 0/4 pat 0 row ??  6/125bpm L---- R---- vol 40"},
      {40, "silent",  // one column short of the title
       "0:0?.?/0:07 ord 0/4 row ??",
       "0:0?.?/0:07 ord 0/4 row ?? paused",
       "0:0?.?/0:07 ord 0/4 row ?? vol 40",
       "0:0?.?/0:07 ord 0/4 row ?? vol 40"},
      {40, "a title of twenty ch",
       "0:0?.?/0:07 ord 0/4 row ??",
       "0:0?.?/0:07 ord 0/4 row ?? paused",
       "0:0?.?/0:07 ord 0/4 row ?? vol 40",
       "0:0?.?/0:07 ord 0/4 row ?? vol 40"},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.columns) + " columns, " + screen.title);
    const std::string song = write_song("screen", screen.title, 4, false, true);
    TerminalRun run({song}, screen.columns);
    EXPECT_EQ(masked(run.wait_for_line(screen.playing, 0), screen.playing), screen.playing);
    size_t mark = run.output().size();
    run.type(" ");
    EXPECT_EQ(masked(run.wait_for_line(screen.paused, mark), screen.paused), screen.paused);
    mark = run.output().size();
    run.type(" ------");
    EXPECT_EQ(masked(run.wait_for_line(screen.volume_40, mark), screen.volume_40), screen.volume_40);
    mark = run.output().size();
    run.type("13");
    EXPECT_EQ(masked(run.wait_for_line(screen.muted, mark), screen.muted), screen.muted);
    run.type("q");
    EXPECT_EQ(run.finish(), 0);
  }
}

// --gain on the device starts at the volume nearest the gain (volume v
// being 20 log10(v / 64) dB), which + and - then move; above 0 dB the
// device cannot go, and the command line is refused.
TEST(PlayTerminal, GainStartsTheDeviceAtTheNearestVolume) {
  const std::string song = write_song("gain", "gain", 4, false, true);
  const struct {
    const char* gain;
    const char* shown;         // the end of the line at the start
    const char* after_louder;  // and after +; full volume shows no field
  } cases[] = {
      {"-6", "R---------------- vol 32", "R---------------- vol 36"},
      {"-0.1", "R---------------- vol 63", "R----------------"},
      {"-40", "R---------------- vol 1", "R---------------- vol 5"},
      {"-43", "R---------------- vol 0", "R---------------- vol 4"},
      {"-100", "R---------------- vol 0", "R---------------- vol 4"},
  };
  const auto ends_with = [](const std::string& line, const std::string& end) {
    return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    TerminalRun run({std::string("--gain=") + c.gain, song}, 100);
    ASSERT_TRUE(run.wait_for("\x1b[K")) << run.output();
    EXPECT_TRUE(ends_with(run.status_lines().back(), c.shown)) << run.status_lines().back();
    const size_t mark = run.output().size();
    run.type("+");
    // A line drawn after the key has been read ends so.
    bool seen = false;
    for (int lines = 0; lines < 100 && !seen; ++lines) {
      ASSERT_TRUE(run.wait_for("\x1b[K", run.output().size()));
      seen = ends_with(run.status_lines(mark).back(), c.after_louder);
    }
    EXPECT_TRUE(seen) << run.status_lines(mark).back();
    run.type("q");
    EXPECT_EQ(run.finish(), 0);
  }
  TerminalRun louder({"--gain=3", song}, 100);
  EXPECT_EQ(louder.finish(), 2);
  EXPECT_TRUE(louder.output().find("--gain on the sound device takes 0 dB or less") != std::string::npos) << louder.output();
}

// The line follows the terminal's width when it changes, and the meter
// shows the sound.
TEST(PlayTerminal, StatusLineFollowsTheWidth) {
  const std::string song = write_song("width", "a title of twenty ch", 4);
  TerminalRun run({song}, 100);
  ASSERT_TRUE(run.wait_for("L#", 0)) << run.output();  // the meter, once the tone is heard
  EXPECT_NE(run.status_lines().back().find("a title of twenty ch"), std::string::npos) << run.status_lines().back();
  const size_t mark = run.output().size();
  run.resize(40);
  ASSERT_TRUE(run.wait_for("\r", mark + 1));
  const std::string narrow = "0:0?.?/0:07 ord 0/4 row ??";
  EXPECT_EQ(masked(run.wait_for_line(narrow, mark + 1), narrow), narrow);
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
}

TEST(PlayTerminal, KeysPauseSeekAndMoveBetweenFiles) {
  const std::string first = write_song("keys_first", "first", 4);
  const std::string second = write_song("keys_second", "second", 4);
  TerminalRun run({first, second}, 100);
  ASSERT_TRUE(run.wait_for("[1/2] first")) << run.output();
  EXPECT_FALSE(run.echoing());  // raw while it plays

  size_t mark = run.output().size();
  run.type("\x1b[C\x1b[C");  // two orders forward
  ASSERT_TRUE(run.wait_for("ord 2/4 pat 2", mark)) << run.output().substr(mark);
  // The time follows the position: order 2 starts 3.84 s into the song.
  mark = run.output().size();
  ASSERT_TRUE(run.wait_for("\x1b[K", mark + 1));
  std::string line = run.status_lines(mark).back();
  EXPECT_GE(shown_time(line, "first"), std::string("0:03.8")) << line;
  mark = run.output().size();
  run.type("\x1bOD");  // back one, in the keypad's form
  ASSERT_TRUE(run.wait_for("ord 1/4 pat 1", mark)) << run.output().substr(mark);

  mark = run.output().size();
  run.type(" ");
  ASSERT_TRUE(run.wait_for("paused", mark));
  run.type(" --");
  ASSERT_TRUE(run.wait_for("vol 56", mark));

  mark = run.output().size();
  run.type("n");
  ASSERT_TRUE(run.wait_for("[2/2] second", mark)) << run.output().substr(mark);
  mark = run.output().size();
  run.type("p");
  ASSERT_TRUE(run.wait_for("[1/2] first", mark)) << run.output().substr(mark);
  run.type("\x1b");  // a lone Escape
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(run.mode_restored());
}

TEST(PlayTerminal, StartBeginsAtTheOrderAndItsTime) {
  const std::string song = write_song("start", "start", 4);
  TerminalRun run({"--start", "2", song}, 100);
  ASSERT_TRUE(run.wait_for("\x1b[K")) << run.output();
  ASSERT_TRUE(run.wait_for("\x1b[K", run.output().find("\x1b[K") + 1));
  const std::vector<std::string> lines = run.status_lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("ord 2/4 pat 2"), std::string::npos) << line;  // never order 0 first
    EXPECT_EQ(line.find("start 0:03."), 0u) << line;                   // order 2 starts 3.84 s in
  }
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
}

TEST(PlayTerminal, SeekToAnOrderTheSongNeverPlaysKeepsTheTime) {
  // Order 0 jumps over order 1 (B02 on its last row): the dry run never
  // reaches order 1, so a seek there has no time of its own to show.
  XmModule m;
  m.name = "unplayed";
  m.instruments.push_back(xm_instrument(xm_square_sample(32, 60)));
  for (int k = 0; k < 4; ++k) {
    m.patterns.push_back(xm_pattern(16));
    m.patterns.back().set(0, 0, xm_cell("C-4", 1));
  }
  m.patterns[0].set(15, 0, xm_cell("", 0, 0, 0x0B, 2));
  m.orders = {0, 1, 2, 3};
  const std::string song = testing::TempDir() + "terminal_unplayed.xm";
  ASSERT_TRUE(xm_write_file(m, song));
  TerminalRun run({song}, 100);
  ASSERT_TRUE(run.wait_for("unplayed 0:00.8")) << run.output();
  size_t mark = run.output().size();
  run.type("\x1b[C");
  ASSERT_TRUE(run.wait_for("ord 1/4 pat 1", mark)) << run.output().substr(mark);
  mark = run.output().size();
  ASSERT_TRUE(run.wait_for("\x1b[K", mark + 1));
  // Where the seek is heard the time goes on from where it stood, not back
  // to the start of the song.
  const std::string line = run.status_lines(mark).back();
  EXPECT_GE(shown_time(line, "unplayed"), std::string("0:00.8")) << line;
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
}

struct WayOut {
  const char* what;
  std::string keys;  // typed once the status line shows
  int signal_number; // sent instead, when not 0
  int status;
};

TEST(PlayTerminal, EveryWayOutGivesTheTerminalBackWithANewline) {
  const std::string song = write_song("ways", "ways out", 4);
  const std::string short_song = write_song("short", "short", 1, true);
  const WayOut ways[] = {
      {"q", "q", 0, 0},
      {"Escape", "\x1b", 0, 0},
      {"Ctrl-C", "\x03", 0, 128 + SIGINT},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
      {"SIGQUIT", "", SIGQUIT, 128 + SIGQUIT},
      {"the song's end", "", 0, 0},
      {"a failed file", "", 0, 1},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.what);
    const bool ends = std::string(way.what) == "the song's end";
    const bool fails = std::string(way.what) == "a failed file";
    std::vector<std::string> arguments{ends || fails ? short_song : song};
    if (fails) arguments.push_back("/nonexistent.xm");
    TerminalRun run(arguments, 80);
    ASSERT_TRUE(run.wait_for("\x1b[K")) << run.output();
    if (!way.keys.empty()) run.type(way.keys);
    if (way.signal_number != 0) run.signal(way.signal_number);
    EXPECT_EQ(run.finish(), way.status) << run.output();
    EXPECT_TRUE(run.mode_restored());
    const std::string& out = run.output();
    const size_t last_erase = out.rfind("\x1b[K");
    ASSERT_NE(last_erase, std::string::npos);
    EXPECT_NE(out.find('\n', last_erase), std::string::npos) << "no newline after the status line";
    if (fails) {
      EXPECT_NE(out.find("/nonexistent.xm: No such file or directory"), std::string::npos) << out;
    }
  }
}

TEST(PlayTerminal, CtrlZGivesTheTerminalBackAndContinuingTakesItAgain) {
  const std::string song = write_song("stop", "stop", 4);
  TerminalRun run({song}, 80);
  ASSERT_TRUE(run.wait_for("\x1b[K")) << run.output();
  ASSERT_FALSE(run.echoing());
  run.signal(SIGTSTP);
  const auto wait_until = [](auto done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  EXPECT_TRUE(wait_until([&] { return run.mode_restored(); }));  // given back while stopped
  const std::string before = run.status_lines().back();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // stopped: the song waits
  run.signal(SIGCONT);
  EXPECT_TRUE(wait_until([&] { return !run.echoing(); }));  // raw again once it goes on
  const size_t mark = run.output().size();
  ASSERT_TRUE(run.wait_for("\x1b[K", mark)) << run.output().substr(mark);  // still playing
  // It goes on where it stopped: no more than the time since continuing
  // (well under the 1.5 s it was stopped) has passed in the song.
  const std::string after = run.status_lines(mark).front();
  const auto seconds = [](const std::string& line) {
    const std::string time = shown_time(line, "stop");
    return std::stod(time.substr(2, 4)) + 60 * std::stod(time.substr(0, 1));
  };
  EXPECT_LT(seconds(after) - seconds(before), 0.8) << before << "\n" << after;
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(run.mode_restored());
}

// h shows the keys above the status line, and the song plays on.
TEST(PlayTerminal, HelpKeyShowsTheKeysWithoutLosingTheSong) {
  const std::string song = write_song("help", "help", 4);
  TerminalRun run({song}, 80);
  ASSERT_TRUE(run.wait_for("ord 0/4 pat 0 row 08")) << run.output();  // 0.96 s in
  size_t mark = run.output().size();
  run.type("h");
  ASSERT_TRUE(run.wait_for("keys: space pause/resume", mark)) << run.output().substr(mark);
  mark = run.output().find("keys: space", mark);
  ASSERT_TRUE(run.wait_for("ord 1/4", mark)) << run.output().substr(mark);  // still playing, onwards
  const std::string after = run.status_lines(mark).front();
  EXPECT_GE(shown_time(after, "help"), std::string("0:00.9")) << after;  // not started again
  run.type("?q");
  EXPECT_EQ(run.finish(), 0);
  // The keys fit the terminal's width, at 80 columns and at 40.
  for (const int columns : {80, 40}) {
    SCOPED_TRACE(columns);
    TerminalRun narrow({song}, columns);
    ASSERT_TRUE(narrow.wait_for("\x1b[K")) << narrow.output();
    narrow.type("h");
    ASSERT_TRUE(narrow.wait_for("keys: ")) << narrow.output();
    const size_t start = narrow.output().find("keys: ");
    ASSERT_TRUE(narrow.wait_for("quit", start)) << narrow.output();  // the last word
    const std::string keys = narrow.output().substr(start, narrow.output().find("quit", start) + 4 - start);
    for (const char* word : {"space", "pause/resume,", "1..0", "mute/unmute", "1..10,", "Escape"})
      EXPECT_NE(keys.find(word), std::string::npos) << word << "\n" << keys;
    size_t line_start = 0;
    for (size_t end; line_start <= keys.size(); line_start = end + 1) {
      end = std::min(keys.find('\n', line_start), keys.size());
      const std::string line = keys.substr(line_start, end - line_start);
      EXPECT_LT(line.size() - (line.ends_with('\r') ? 1 : 0), static_cast<size_t>(columns)) << line;
    }
    narrow.type("q");
    EXPECT_EQ(narrow.finish(), 0);
  }
}

// After the last pass the line shows the end of the song, not the start of
// a pass that is not played.
TEST(PlayTerminal, TheLastLineAfterLoopsReadsTheEnd) {
  const std::string song = write_song("loops", "loops", 1, true);
  TerminalRun run({"--loop=2", song}, 80);
  EXPECT_EQ(run.finish(), 0);
  const std::vector<std::string> lines = run.status_lines();
  ASSERT_FALSE(lines.empty()) << run.output();
  EXPECT_EQ(lines.back().rfind("loops 0:00.2/0:00.2 ", 0), 0u) << lines.back();
}

// A render into a file shows its progress on stderr when that is a
// terminal, and clears it at the end; -q shows none.
TEST(PlayTerminal, RenderShowsItsProgressAndClearsIt) {
  const std::string song = write_song("progress", "progress", 4);
  const std::string out = testing::TempDir() + "terminal_progress.flac";
  TerminalRun run({"-o", out, "--seconds", "600", song}, 80);
  EXPECT_EQ(run.finish(30000), 0);
  const std::string& output = run.output();
  const size_t first = output.find("\rprogress  ");
  ASSERT_NE(first, std::string::npos) << output;
  const std::string line = output.substr(first + 1, output.find("\x1b[K", first) - first - 1);
  EXPECT_EQ(line.rfind("progress  ", 0), 0u) << line;
  EXPECT_NE(line.find("%  "), std::string::npos) << line;
  EXPECT_NE(line.find("/10:00  "), std::string::npos) << line;
  EXPECT_EQ(line.back(), 'x') << line;  // the speed, times real time
  EXPECT_GE(output.size(), 4u);
  EXPECT_EQ(output.substr(output.size() - 4), "\r\x1b[K");  // cleared: nothing is left on the line

  // At 40 columns the song's name is cut, not the figures after it.
  TerminalRun narrow({"-o", out, "--seconds", "600", write_song("progress_long", "a title of twenty ch", 4)}, 40);
  EXPECT_EQ(narrow.finish(30000), 0);
  const size_t narrow_first = narrow.output().find("\ra title");
  ASSERT_NE(narrow_first, std::string::npos) << narrow.output();
  const std::string narrow_line = narrow.output().substr(narrow_first + 1, narrow.output().find("\x1b[K", narrow_first) - narrow_first - 1);
  EXPECT_LE(narrow_line.size(), 37u) << narrow_line;  // room for the echo of ^C after it
  EXPECT_EQ(narrow_line.back(), 'x') << narrow_line;
  // Ctrl-C: the terminal echoes ^C after the line, on the same line, which
  // is then erased.
  TerminalRun stopped({"-o", out, "--seconds", "80000", write_song("progress_stop", "a title of twenty ch", 4)}, 40);
  ASSERT_TRUE(stopped.wait_for("x\x1b[K")) << stopped.output();
  stopped.type("\x03");
  EXPECT_EQ(stopped.finish(), 128 + SIGINT);
  const std::string& all = stopped.output();
  const size_t echo = all.rfind("^C");
  ASSERT_NE(echo, std::string::npos) << all;
  const size_t line_start = all.rfind('\r', echo) + 1;
  const size_t line_end = all.find("\x1b[K", line_start);
  EXPECT_LE(line_end - line_start + 2, 39u) << all.substr(line_start);
  EXPECT_EQ(all.substr(all.size() - 4), "\r\x1b[K");

  // Several songs into a directory: one line for them all.
  const std::string folder = testing::TempDir() + "terminal_progress";
  std::filesystem::create_directories(folder);
  TerminalRun shelf({"-j", "2", "-o", folder, "--seconds", "600", song, write_song("progress_b", "b", 2),
                     write_song("progress_c", "c", 3)}, 80);
  EXPECT_EQ(shelf.finish(30000), 0);
  const size_t shelf_line = shelf.output().find("/3 songs  ");
  ASSERT_NE(shelf_line, std::string::npos) << shelf.output();
  EXPECT_NE(shelf.output().find(" rendered  ", shelf_line), std::string::npos) << shelf.output();
  EXPECT_EQ(shelf.output().substr(shelf.output().size() - 4), "\r\x1b[K");

  TerminalRun quiet({"-q", "-o", out, "--seconds", "60", song}, 80);
  EXPECT_EQ(quiet.finish(30000), 0);
  EXPECT_EQ(quiet.output(), "");
}

// A sound file is not written to a terminal, nor a song read from one;
// the tick dump, text, is written to it.
TEST(PlayTerminal, NoSoundIsWrittenToATerminalNorASongReadFromIt) {
  const std::string song = write_song("stdout", "stdout", 1, true);
  for (const char* option : {"-o", "--wav"}) {
    TerminalRun run({option, "-", song}, 80);
    EXPECT_EQ(run.finish(), 2) << option;
    EXPECT_EQ(run.output().rfind("quintavell-play: the sound would go to stdout, which is a terminal", 0), 0u) << run.output();
  }
  // Nor is a song read from one: /dev/stdin left on the terminal is named.
  for (const char* mode : {"--info", "--seconds=1"}) {
    TerminalRun typed({mode, "/dev/stdin"}, 80);
    EXPECT_EQ(typed.finish(), 1) << mode;
    EXPECT_NE(typed.output().find("quintavell-play: /dev/stdin: is a terminal; send the song through a pipe or name its file"),
              std::string::npos) << typed.output();
  }
  TerminalRun ticks({"--ticks", "-", song}, 80);
  EXPECT_EQ(ticks.finish(), 0);
  EXPECT_EQ(ticks.output().rfind("F O R T k period ", 0), 0u) << ticks.output().substr(0, 200);
}

// , and . seek 5 s back and forward, < and > 30 s; the time shown follows
// to where the song is heard.
TEST(PlayTerminal, KeysSeekByTime) {
  const std::string song = write_song("seek", "seek", 32);  // 61.44 s
  TerminalRun run({song}, 100);
  ASSERT_TRUE(run.wait_for("seek 0:00.")) << run.output();
  const auto seconds = [](const std::string& line) {
    const std::string time = shown_time(line, "seek");
    return std::stod(time.substr(0, time.find(':'))) * 60 + std::stod(time.substr(time.find(':') + 1));
  };
  // Types the key, then waits for a line whose time lies within [from, to).
  const auto seek = [&](const char* key, double from, double to) {
    const size_t mark = run.output().size();
    run.type(key);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      run.wait_for("\x1b[K", run.output().size(), 100);
      for (const std::string& line : run.status_lines(mark))
        if (seconds(line) >= from && seconds(line) < to) return true;
    }
    return false;
  };
  EXPECT_TRUE(seek(".", 5, 6.5)) << run.status_lines().back();
  EXPECT_TRUE(seek(">", 35, 37)) << run.status_lines().back();
  EXPECT_NE(run.status_lines().back().find("ord 18/32"), std::string::npos) << run.status_lines().back();
  EXPECT_TRUE(seek("<", 5, 8)) << run.status_lines().back();
  EXPECT_TRUE(seek(",", 0, 3.5)) << run.status_lines().back();
  EXPECT_TRUE(seek(",", 0, 1.5)) << run.status_lines().back();  // before the start: the start
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
}

// 1..9 and 0 mute and unmute channels 1..10, ! unmutes all; the line names
// the muted ones last, where room is left.
TEST(PlayTerminal, NumberKeysMuteChannels) {
  const std::string song = write_song("channels", "channels", 4);
  TerminalRun run({song}, 120);
  ASSERT_TRUE(run.wait_for("L#")) << run.output();
  size_t mark = run.output().size();
  run.type("1");
  ASSERT_TRUE(run.wait_for(" mute 1\x1b[K", mark)) << run.output().substr(mark);
  // The one tone is on channel 1: muted, the meter falls to nothing.
  ASSERT_TRUE(run.wait_for("L---------------- R---------------- ", mark)) << run.output().substr(mark);
  mark = run.output().size();
  run.type("23");
  ASSERT_TRUE(run.wait_for(" mute 1-3\x1b[K", mark)) << run.output().substr(mark);
  mark = run.output().size();
  run.type("20");  // the song has 4 channels: 10 is none of them
  ASSERT_TRUE(run.wait_for(" mute 1,3\x1b[K", mark)) << run.output().substr(mark);
  mark = run.output().size();
  run.type("!");
  ASSERT_TRUE(run.wait_for("L#", mark)) << run.output().substr(mark);
  EXPECT_EQ(run.status_lines(mark).back().find("mute"), std::string::npos);
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
}

}  // namespace
