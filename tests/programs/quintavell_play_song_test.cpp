// quintavell-play over the player's public interface, as a user runs it:
// other rates, starting at a time, muting and soloing channels, songs read
// from FIFOs and pipes, the instrument table and JSON of --info, and many
// songs rendered at once.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <quintavell/quintavell.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

const std::string play_exe = QUINTAVELL_PLAY_EXE;
const std::string corpus = QUINTAVELL_XM_CORPUS_DIR;
const std::string corpus_song = corpus + "/m_rhino_sting.xm";

// Whether the programs are built with a sanitizer (every target is): its
// shadow memory reserves terabytes of address space, which no
// address-space limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string fresh_directory(const std::string& name) {
  const std::string path = testing::TempDir() + "song_" + name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

struct Sound {
  SF_INFO info{};
  std::vector<float> values;
};

Sound read_sound(const std::string& path) {
  Sound sound;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
  if (file == nullptr) return sound;
  sound.values.resize(static_cast<size_t>(sound.info.frames * sound.info.channels));
  sf_readf_float(file, sound.values.data(), sound.info.frames);
  sf_close(file);
  return sound;
}

// Renders with the options into PATH as float WAV; the sound read back.
Sound render(const std::string& path, const std::string& options, const std::string& song = corpus_song) {
  ProgramRun r = run_program(play_exe + " -o " + path + " --float " + options + " " + song);
  EXPECT_EQ(r.status, 0) << options << "\n" << r.output;
  return read_sound(path);
}

TEST(PlaySong, RateChangesTheFramesASecond) {
  const std::string dir = fresh_directory("rate");
  for (const int rate : {8000, 48000, 96000, 192000}) {
    const Sound sound = render(dir + "/r.wav", "--rate " + std::to_string(rate) + " --seconds 1");
    EXPECT_EQ(sound.info.samplerate, rate);
    EXPECT_EQ(sound.info.frames, rate);
  }
  for (const char* bad : {"7999", "192001", "44k", ""}) {
    ProgramRun r = run_program(play_exe + " --rate '" + bad + "' --wav " + dir + "/x.wav " + corpus_song);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.output.find("--rate"), std::string::npos) << r.output;
  }
}

// --start TIME lands exactly: the render from there is the render from the
// start with the first frames cut, value for value, at both rates.
TEST(PlaySong, StartAtATimeLandsExactly) {
  const std::string dir = fresh_directory("start");
  for (const int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    const std::string r = " --rate " + std::to_string(rate);
    const Sound whole = render(dir + "/whole.wav", r + " --seconds 3");
    for (const auto& [start, ms] : {std::pair<std::string, int>{"1s", 1000}, {"0:01.5", 1500}, {"0:00:02", 2000}, {"0.25s", 250}}) {
      const Sound rest = render(dir + "/rest.wav", r + " --start " + start + " --seconds 0.5");
      const size_t skip = static_cast<size_t>(int64_t{ms} * rate / 1000) * 2;
      ASSERT_EQ(rest.values.size(), static_cast<size_t>(rate));  // half a second, two channels
      ASSERT_GE(whole.values.size(), skip + rest.values.size());
      EXPECT_TRUE(std::equal(rest.values.begin(), rest.values.end(), whole.values.begin() + static_cast<long>(skip))) << start;
    }
  }
  XmModule m;
  m.patterns = {xm_pattern(4)};  // 0.48 s
  ASSERT_TRUE(xm_write_file(m, dir + "/short.xm"));
  ProgramRun beyond = run_program(play_exe + " --wav " + dir + "/x.wav --start 1:30 " + dir + "/short.xm");
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.output.find("--start lies beyond the song's end"), std::string::npos) << beyond.output;
  for (const char* bad : {"1:60", "1::2", "x", "1:2:3:4", "-1s"}) {
    ProgramRun r = run_program(play_exe + " --wav " + dir + "/x.wav --start '" + bad + "' " + dir + "/short.xm");
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.output;
  }
}

// The sound and the tick dump follow the rule set asked for: --strict
// renders what the player's strict rules render, without it the tracker
// rules; each value for value what the song gives through its own calls.
TEST(PlaySong, StrictPlaysByThePlayersOwnRules) {
  const std::string dir = fresh_directory("strict");
  for (const auto& [option, rules] : {std::pair<std::string, uint32_t>{"", QV_RULES_TRACKER}, {"--strict", QV_RULES_STRICT}}) {
    SCOPED_TRACE(option);
    qv_options song_options = QV_OPTIONS_INIT;
    song_options.rules = rules;
    qv_song* song = qv_open_file(corpus_song.c_str(), &song_options, nullptr);
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> expected(size_t{44100} * 3 * 2);
    expected.resize(qv_render_s16(song, expected.data(), expected.size() / 2) * 2);
    qv_close(song);
    ProgramRun r = run_program(play_exe + " " + option + " --seconds 3 -o " + dir + "/s.raw " + corpus_song);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string raw = read_text(dir + "/s.raw");
    ASSERT_EQ(raw.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(raw.data(), expected.data(), raw.size()), 0);
    // Taken in every mode.
    for (const std::string& mode : {"--ticks " + dir + "/s.txt --seconds 1", std::string("--info")})
      EXPECT_EQ(run_program(play_exe + " " + option + " " + mode + " " + corpus_song).status, 0) << mode;
  }
}

// Channel 1 alone and the others alone add up to the whole song; all
// channels muted is silence.
TEST(PlaySong, MuteAndSoloChannels) {
  const std::string dir = fresh_directory("mute");
  const Sound whole = render(dir + "/whole.wav", "--seconds 2");
  const Sound first = render(dir + "/first.wav", "--solo 1 --seconds 2");
  const Sound others = render(dir + "/others.wav", "--mute 1 --seconds 2");
  const Sound none = render(dir + "/none.wav", "--mute 1-32 --seconds 2");
  ASSERT_EQ(first.values.size(), whole.values.size());
  ASSERT_EQ(others.values.size(), whole.values.size());
  double largest = 0, energy = 0;
  for (size_t i = 0; i < whole.values.size(); ++i) {
    largest = std::max(largest, std::fabs(double{first.values[i]} + others.values[i] - whole.values[i]));
    energy += double{first.values[i]} * first.values[i];
  }
  EXPECT_LT(largest, 1e-4);
  EXPECT_GT(energy, 0) << "channel 1 plays";
  EXPECT_TRUE(std::all_of(none.values.begin(), none.values.end(), [](float v) { return v == 0; }));
  for (const char* bad : {"0", "33", "2-1", "1,", "a", "1-"}) {
    ProgramRun r = run_program(play_exe + " --wav " + dir + "/x.wav --mute '" + bad + "' " + corpus_song);
    EXPECT_EQ(r.status, 2) << bad;
  }
  EXPECT_EQ(run_program(play_exe + " --mute 1 --solo 2 --wav " + dir + "/x.wav " + corpus_song).status, 2);
}

// A FIFO, /dev/stdin from a pipe and a process substitution give the same
// facts and the same sound as the file itself.
TEST(PlaySong, FifosAndPipesReadAsTheFile) {
  const std::string dir = fresh_directory("sources");
  const std::string song = corpus + "/m_JUHO_-_Ihana_paiva.xm";
  ProgramRun file_info = run_program(play_exe + " --info " + song);
  ASSERT_EQ(file_info.status, 0);
  const std::string facts = file_info.output.substr(file_info.output.find('\n'));  // all but the path
  ASSERT_EQ(run_program(play_exe + " --wav " + dir + "/file.wav " + song).status, 0);
  const std::string sound = read_text(dir + "/file.wav");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string info, wav;
  } sources[] = {
      {"FIFO", "cat " + song + " > " + dir + "/fifo & timeout 20 " + play_exe + " --info " + dir + "/fifo",
       "cat " + song + " > " + dir + "/fifo & timeout 20 " + play_exe + " -q --wav - " + dir + "/fifo"},
      {"/dev/stdin", "cat " + song + " | " + play_exe + " --info /dev/stdin",
       "cat " + song + " | " + play_exe + " -q --wav - /dev/stdin"},
      {"process substitution", "bash -c '" + play_exe + " --info <(cat " + song + ")'",
       "bash -c '" + play_exe + " -q --wav - <(cat " + song + ")'"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    ProgramRun info = run_program(source.info);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(info.output.substr(info.output.find('\n')), facts);
    ProgramRun wav = run_program(source.wav);
    EXPECT_EQ(wav.status, 0);
    EXPECT_TRUE(wav.output == sound) << wav.output.size() << " bytes against " << sound.size();
  }
}

// --info lists each instrument and its samples; --json says the same for
// scripts, as valid JSON.
TEST(PlaySong, InfoTablesTheInstrumentsAndSpeaksJson) {
  XmModule m;
  m.name = "table \"quoted\"";
  XmSample sample = xm_square_sample(32, 60);
  sample.name = "square";
  m.instruments.push_back(xm_instrument(sample));
  m.instruments.back().name = "lead";
  m.patterns = {xm_pattern(4)};
  const std::string path = testing::TempDir() + "song_table.xm";
  ASSERT_TRUE(xm_write_file(m, path));
  ProgramRun text = run_program(play_exe + " --info " + path);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.output.find("  #      name"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("  01     lead\n"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("  01.00  square"), std::string::npos) << text.output;
  ProgramRun json = run_program(play_exe + " --info --json " + path + " " + corpus_song + " | python3 -c '"
                                "import json, sys\n"
                                "for line in sys.stdin:\n"
                                "    song = json.loads(line)\n"
                                "    sample = song[\"instruments\"][0][\"samples\"][0]\n"
                                "    print(song[\"title\"], song[\"channels\"], sample[\"name\"], sample[\"loop_type\"], sample[\"bits\"])'");
  EXPECT_EQ(json.status, 0) << json.output;
  EXPECT_EQ(json.output.substr(0, json.output.find('\n')), "table \"quoted\" 4 square forward 8") << json.output;
  EXPECT_EQ(std::count(json.output.begin(), json.output.end(), '\n'), 2) << json.output;
  EXPECT_EQ(run_program(play_exe + " --json " + path).status, 2);
}

// Several songs rendered at once give the files they give one at a time.
TEST(PlaySong, SongsRenderedAtOnceAreTheSongsRenderedAlone) {
  std::string songs;
  for (const char* name : {"m_rhino_sting", "f_play_xm_vol_env_clamp", "m_JUHO_-_Ihana_paiva", "format_xm_pattrunc"}) {
    songs += ' ';
    songs += corpus + "/" + name + ".xm";
  }
  const std::string one = fresh_directory("jobs_1"), four = fresh_directory("jobs_4");
  for (const char* mode : {"--wav", "--ticks"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(run_program(play_exe + " -q -j 1 --seconds 20 " + mode + " " + one + songs).status, 0);
    ASSERT_EQ(run_program(play_exe + " -q -j 4 --seconds 20 " + mode + " " + four + songs).status, 0);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(one)) {
      ++files;
      EXPECT_TRUE(read_text(entry.path()) == read_text(four + "/" + entry.path().filename().string())) << entry.path();
    }
    EXPECT_EQ(files, std::string(mode) == "--wav" ? 4 : 8);
  }
}

// A song padded to 4 GiB (a sparse file) costs what the song costs: its
// facts and its sound read under an address-space limit far below the
// file's size, as the reader never goes past the song's own sizes.
TEST(PlaySong, AHugePaddedSongCostsWhatTheSongCosts) {
  if (sanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
  const std::string dir = fresh_directory("padded");
  const std::string padded = dir + "/padded.xm";
  std::filesystem::copy_file(corpus_song, padded);
  std::filesystem::resize_file(padded, uint64_t{4} << 30);
  const std::string limit = "prlimit --as=400000000 ";  // 400 MB: a tenth of the file
  ProgramRun small = run_program(play_exe + " --info " + corpus_song);
  ProgramRun huge = run_program(limit + play_exe + " --info " + padded);
  ASSERT_EQ(huge.status, 0) << huge.output;
  EXPECT_EQ(huge.output.substr(huge.output.find('\n')), small.output.substr(small.output.find('\n')));
  ASSERT_EQ(run_program(limit + play_exe + " --seconds 5 --wav " + dir + "/padded.wav " + padded).status, 0);
  ASSERT_EQ(run_program(play_exe + " --seconds 5 --wav " + dir + "/song.wav " + corpus_song).status, 0);
  EXPECT_TRUE(read_text(dir + "/padded.wav") == read_text(dir + "/song.wav"));
  std::filesystem::remove(padded);
}

// A 100 MB song of one 4-bit ADPCM sample of 200,000,000 frames costs what
// its records cost: the sample decoded to 16-bit values, 400 MB, is the
// loader's own bound for it (a regular file is read in place, not held
// while it loads). The limit allows that and a margin of 128 MB: the
// program itself (about 10 MB) and the thread a render runs on (its 8 MB
// stack and the 64 MB its allocations reserve). Above the limit the song
// is refused in one line, not aborted.
TEST(PlaySong, AHugeAdpcmSongCostsItsDecodedSample) {
  if (sanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
  const std::string dir = fresh_directory("adpcm");
  const std::string song = dir + "/adpcm.xm";
  {
    XmModule m;
    XmSample sample;
    sample.format = XmSampleFormat::adpcm;
    const uint32_t frames = 200000000;
    sample.stored_length_bytes = frames;
    std::vector<uint8_t> raw(16 + frames / 2, 0x11);  // +1 a frame, from the table below
    for (size_t i = 0; i < 16; ++i) raw[i] = static_cast<uint8_t>(sample.adpcm_table[i]);
    sample.raw_data = std::move(raw);
    m.instruments.push_back(xm_instrument(sample));
    m.patterns = {xm_pattern(16)};
    m.patterns[0].set(0, 0, xm_cell("C-4", 1));
    ASSERT_TRUE(xm_write_file(m, song));
  }
  const std::string bound = std::to_string(400000000 + (128 << 20));
  ProgramRun info = run_program("prlimit --as=" + bound + " " + play_exe + " --info " + song);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("200000000"), std::string::npos) << info.output;
  ProgramRun wav = run_program("prlimit --as=" + bound + " " + play_exe + " --seconds 1 --wav " + dir + "/a.wav " + song);
  ASSERT_EQ(wav.status, 0) << wav.output;
  EXPECT_EQ(read_sound(dir + "/a.wav").info.frames, 44100);
  ProgramRun starved = run_program("prlimit --as=300000000 " + play_exe + " --info " + song);
  EXPECT_EQ(starved.status, 1);
  EXPECT_EQ(starved.output, "quintavell-play: " + song + ": out of memory\n");
  std::filesystem::remove(song);
}

}  // namespace
