// quintavell-play's sound files, read back with libsndfile and held against
// the float render of the same song; output to stdout; and the messages and
// facts of the odd cases (values that are not text, a full stdout, songs of
// no orders or of 16 frames).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

const std::string play_exe = QUINTAVELL_PLAY_EXE;
const std::string corpus_song = std::string(QUINTAVELL_XM_CORPUS_DIR) + "/m_rhino_sting.xm";

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string fresh_directory(const std::string& name) {
  const std::string path = testing::TempDir() + "outputs_" + name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

struct Sound {
  SF_INFO info{};
  std::vector<float> values;  // interleaved, full scale 1.0
  bool read = false;
};

// A file as libsndfile reads it; a raw file is read as `raw` says.
Sound read_sound(const std::string& path, const SF_INFO* raw = nullptr) {
  Sound sound;
  if (raw != nullptr) sound.info = *raw;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
  if (file == nullptr) return sound;
  sound.values.resize(static_cast<size_t>(sound.info.frames * sound.info.channels));
  sound.read = sf_readf_float(file, sound.values.data(), sound.info.frames) == sound.info.frames;
  sf_close(file);
  return sound;
}

// The root mean square of a - b over all values, against that of b.
double relative_error(const std::vector<float>& a, const std::vector<float>& b) {
  double difference = 0, power = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    difference += (a[i] - b[i]) * (a[i] - b[i]);
    power += b[i] * b[i];
  }
  return std::sqrt(difference / power);
}

double largest_error(const std::vector<float>& a, const std::vector<float>& b) {
  double largest = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::fabs(double{a[i]} - b[i]));
  return largest;
}

// The float render is the reference: 2 s of a song from the corpus, each
// value the mixer's sum, unclipped. Each test has a directory of its own.
class PlayOutputs : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_directory(testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(run_program(play_exe + " -o " + dir_ + "/reference.wav --float --seconds 2 " + corpus_song).status, 0);
    reference_ = read_sound(dir_ + "/reference.wav");
    ASSERT_TRUE(reference_.read);
  }
  // Renders 2 s of the song with the options into `name` in the directory.
  void render(const std::string& name, const std::string& options) {
    ProgramRun r = run_program(play_exe + " -o " + dir_ + "/" + name + " " + options + " --seconds 2 " + corpus_song);
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::string dir_;
  Sound reference_;
};

TEST_F(PlayOutputs, TheFloatRenderIsTheSixteenBitRenderUnrounded) {
  EXPECT_EQ(reference_.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(reference_.info.channels, 2);
  EXPECT_EQ(reference_.info.samplerate, 44100);
  ASSERT_EQ(reference_.info.frames, 88200);
  // --wav's 16-bit values are the floats rounded: within half a step.
  ASSERT_EQ(run_program(play_exe + " --wav " + dir_ + "/short.wav --seconds 2 " + corpus_song).status, 0);
  const Sound wav = read_sound(dir_ + "/short.wav");
  ASSERT_TRUE(wav.read);
  EXPECT_LE(largest_error(wav.values, reference_.values), 0.5 / 32768 + 1e-7);
}

// Each format and encoding read back: the lossless ones within half a step
// of their values, the lossy ones close in sound.
TEST_F(PlayOutputs, EachFormatReadsBackAsTheFloatRender) {
  struct Case {
    std::string name;     // the file written
    std::string options;
    int format;           // what libsndfile finds in it
    double largest;       // the largest error allowed, or
    double relative;      // for a lossy format, the relative error allowed
  } cases[] = {
      {"a.wav", "", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5 / 32768, 0},
      {"b.wav", "--bits 24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.5 / 8388608, 0},
      {"c.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.5 / 32768, 0},
      {"d.flac", "--bits 24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0.5 / 8388608, 0},
      {"e.aiff", "", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0.5 / 32768, 0},
      {"f.aif", "--float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0, 0},
      {"g.au", "--bits 24", SF_FORMAT_AU | SF_FORMAT_PCM_24, 0.5 / 8388608, 0},
      {"h.out", "--format wav --bits 16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5 / 32768, 0},
      {"i.ogg", "", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, 0.2},
      {"j.mp3", "", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.options);
    const std::string path = dir_ + "/" + c.name;
    ProgramRun r = run_program(play_exe + " -o " + path + " " + c.options + " --seconds 2 " + corpus_song);
    ASSERT_EQ(r.status, 0) << r.output;
    const Sound sound = read_sound(path);
    ASSERT_TRUE(sound.read) << sf_strerror(nullptr);
    EXPECT_EQ(sound.info.format, c.format);
    EXPECT_EQ(sound.info.channels, 2);
    EXPECT_EQ(sound.info.samplerate, 44100);
    if (c.relative == 0) {
      EXPECT_EQ(sound.info.frames, 88200);
      EXPECT_LE(largest_error(sound.values, reference_.values), c.largest + 1e-7);
    } else {
      // An encoder may pad the end; the sound is what counts.
      EXPECT_NEAR(static_cast<double>(sound.info.frames), 88200, 4096);
      EXPECT_LT(relative_error(sound.values, reference_.values), c.relative);
    }
  }
}

// Mono is the mean of the two channels; a gain scales every value; raw
// PCM is the values alone, in the encoding asked for.
TEST_F(PlayOutputs, MonoGainAndRawHoldTheValuesAsked) {
  ASSERT_EQ(run_program(play_exe + " -o " + dir_ + "/mono.flac --mono --bits 24 --seconds 2 " + corpus_song).status, 0);
  const Sound mono = read_sound(dir_ + "/mono.flac");
  ASSERT_TRUE(mono.read);
  ASSERT_EQ(mono.info.channels, 1);
  std::vector<float> mean(reference_.values.size() / 2);
  for (size_t i = 0; i < mean.size(); ++i) mean[i] = (reference_.values[2 * i] + reference_.values[2 * i + 1]) / 2;
  EXPECT_LE(largest_error(mono.values, mean), 0.5 / 8388608 + 1e-7);

  ASSERT_EQ(run_program(play_exe + " -o " + dir_ + "/gain.wav --float --gain -6 --seconds 2 " + corpus_song).status, 0);
  const Sound gain = read_sound(dir_ + "/gain.wav");
  std::vector<float> scaled = reference_.values;
  for (float& v : scaled) v *= static_cast<float>(std::pow(10.0, -6.0 / 20));
  EXPECT_LE(largest_error(gain.values, scaled), 1e-6);

  ASSERT_EQ(run_program(play_exe + " -o " + dir_ + "/raw.pcm --float --seconds 2 " + corpus_song).status, 0);
  EXPECT_EQ(read_text(dir_ + "/raw.pcm"), read_text(dir_ + "/reference.wav").substr(44));
  SF_INFO raw{};
  raw.samplerate = 44100;
  raw.channels = 2;
  raw.format = SF_FORMAT_RAW | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE;
  ASSERT_EQ(run_program(play_exe + " -o " + dir_ + "/raw24.raw --bits 24 --seconds 2 " + corpus_song).status, 0);
  const Sound raw24 = read_sound(dir_ + "/raw24.raw", &raw);
  ASSERT_TRUE(raw24.read);
  EXPECT_EQ(raw24.info.frames, 88200);
  EXPECT_LE(largest_error(raw24.values, reference_.values), 0.5 / 8388608 + 1e-7);
}

// To stdout, through a pipe: WAV with its final sizes (the default), raw
// values, and a format that must seek (FLAC), each the same as the file.
TEST_F(PlayOutputs, StdoutGivesTheSameFileThroughAPipe) {
  render("a.wav", "");
  render("h.out", "--format wav --bits 16");
  render("raw.pcm", "--float");
  const std::string common = " --seconds 2 " + corpus_song + " | cat";
  for (const auto& [options, file] : {std::pair<std::string, std::string>{"", "a.wav"},
                                      {"--format raw --float", "raw.pcm"},
                                      {"--format wav --bits 16", "h.out"}}) {
    ProgramRun r = run_program(play_exe + " -o - " + options + common);
    EXPECT_EQ(r.output, read_text(dir_ + "/" + file)) << options;
  }
  ASSERT_EQ(run_program(play_exe + " -o - --format flac" + common + " > " + dir_ + "/piped.flac").status, 0);
  const Sound piped = read_sound(dir_ + "/piped.flac");
  ASSERT_TRUE(piped.read);
  EXPECT_EQ(piped.info.frames, 88200);
  EXPECT_LE(largest_error(piped.values, reference_.values), 0.5 / 32768 + 1e-7);
}

// Several songs into a directory in a chosen format: NAME.EXT for each.
TEST_F(PlayOutputs, ADirectoryGetsOneFilePerSongInTheFormat) {
  const std::string out = fresh_directory("directory");
  const std::string copy = dir_ + "/second.xm";
  std::filesystem::copy_file(corpus_song, copy, std::filesystem::copy_options::overwrite_existing);
  ProgramRun r = run_program(play_exe + " -o " + out + " --format flac --seconds 1 " + corpus_song + " " + copy);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(read_sound(out + "/m_rhino_sting.flac").read);
  EXPECT_TRUE(read_sound(out + "/second.flac").read);
}

XmModule one_row_song(const std::string& title) {
  XmModule m;
  m.name = title;
  m.patterns = {xm_pattern(1)};
  return m;
}

// A value that is not plain text is shown escaped in the message, on one
// line, cut to 80 characters; a path too.
TEST(PlayMessages, ValuesAreShownEscapedAndCut) {
  const std::string dir = fresh_directory("escaped");
  struct Case {
    std::string command;
    std::string shown;  // what the one line holds
  } cases[] = {
      {play_exe + " --seconds \"$(printf '1\\n2')\" x.xm", "--seconds takes a number above 0, at most 86400, not '1\\x0A2'"},
      {play_exe + " --loop=\"$(printf '\\033[31m')\" x.xm", "not '\\x1B[31m'"},
      {play_exe + " --start $(printf 'x%.0s' $(seq 100)) x.xm", "not '" + std::string(80, 'x') + "...'"},
      {play_exe + " --info " + dir + "/\"$(printf 'bad\\001name')\".xm", dir + "/bad\\x01name.xm: No such file or directory"},
      {play_exe + " --\"$(printf '\\177')\" x.xm", "unknown option --\\x7F"},
  };
  for (const Case& c : cases) {
    ProgramRun r = run_program(c.command);
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.command << "\n" << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << c.command;
  }
}

// What cannot be written to stdout is a failure, said once.
TEST(PlayMessages, AFullStdoutFails) {
  const std::string song = testing::TempDir() + "outputs_full.xm";
  ASSERT_TRUE(xm_write_file(one_row_song("full"), song));
  for (const std::string options : {"--info", "--wav -", "--ticks -"}) {
    ProgramRun r = run_program("(" + play_exe + " " + options + " " + song + " >/dev/full)");
    EXPECT_EQ(r.status, 1) << options;
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << options << "\n" << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << options << "\n" << r.output;
  }
}

// The same facts from --info, live play and the render: a song of no
// orders plays (and is not refused as if --start were given), and a song
// of 16 frames at BPM 65535 ends after them everywhere.
TEST(PlayMessages, OddSongsGetTheSameFactsEverywhere) {
  const std::string dir = fresh_directory("odd");
  XmModule none = one_row_song("no orders");
  none.orders.clear();
  ASSERT_TRUE(xm_write_file(none, dir + "/none.xm"));
  ProgramRun info = run_program(play_exe + " --info " + dir + "/none.xm");
  EXPECT_EQ(info.status, 0) << info.output;
  ProgramRun render = run_program(play_exe + " --wav " + dir + "/none.wav " + dir + "/none.xm");
  EXPECT_EQ(render.status, 0) << render.output;
  ProgramRun play = run_program("QUINTAVELL_AUDIO=null " + play_exe + " --seconds 0.1 " + dir + "/none.xm </dev/null");
  EXPECT_EQ(play.status, 0) << play.output;

  XmModule fast = one_row_song("sixteen frames");
  fast.bpm = 65535;
  fast.speed = 16;
  ASSERT_TRUE(xm_write_file(fast, dir + "/fast.xm"));
  info = run_program(play_exe + " --info " + dir + "/fast.xm");
  EXPECT_NE(info.output.find("length       0:00.000\n"), std::string::npos) << info.output;
  render = run_program(play_exe + " --wav " + dir + "/fast.wav " + dir + "/fast.xm");
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(read_text(dir + "/fast.wav").size(), 44u + 16 * 4);
  play = run_program("QUINTAVELL_AUDIO=null " + play_exe + " " + dir + "/fast.xm </dev/null");
  EXPECT_EQ(play.status, 0);
  EXPECT_EQ(play.output, "sixteen frames \xe2\x80\x94 0:00.0\n");
}

// Without a sound device: one line that says what to do instead, and the
// files after the first are not tried.
TEST(PlayMessages, NoSoundDeviceNamesTheWaysOut) {
  const std::string song = testing::TempDir() + "outputs_device.xm";
  ASSERT_TRUE(xm_write_file(one_row_song("device"), song));
  ProgramRun r = run_program("QUINTAVELL_AUDIO=none " + play_exe + " " + song + " /nonexistent.xm </dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            "quintavell-play: no sound device could be opened; render with --wav FILE (or -o FILE), "
            "or play silently with QUINTAVELL_AUDIO=null\n");
}

}  // namespace
