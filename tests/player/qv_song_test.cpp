// The public interface as another program uses it: songs opened from
// memory, files and streams, rendered to their end, seeked by time, at
// 44,100 and other rates, and on two threads at once (this program also runs
// under ThreadSanitizer).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/player.h"
#include "quintavell/quintavell.h"
#include "tools/xm_writer/xm_writer.h"

namespace fs = std::filesystem;

namespace {

struct SongCloser {
  void operator()(qv_song* song) const { qv_close(song); }
};
using SongPtr = std::unique_ptr<qv_song, SongCloser>;

SongPtr open_bytes(const std::vector<uint8_t>& bytes, uint32_t rate = 0, int32_t passes = 0) {
  qv_options options = QV_OPTIONS_INIT;
  options.rate = rate;
  options.passes = passes;
  qv_status status;
  SongPtr song(qv_open_memory(bytes.data(), bytes.size(), &options, &status));
  EXPECT_NE(song, nullptr) << qv_status_text(status);
  return song;
}

// Up to `frames` frames, in requests of `piece` frames.
std::vector<int16_t> render(qv_song* song, size_t frames, size_t piece = 1000) {
  std::vector<int16_t> out(2 * frames);
  size_t done = 0;
  while (done < frames) {
    const size_t n = qv_render_s16(song, out.data() + 2 * done, std::min(piece, frames - done));
    if (n == 0) break;
    done += n;
  }
  out.resize(2 * done);
  return out;
}

// Four channels of notes that keep the ramps, envelopes and loops busy:
// vibrato, volume slides, retriggers and a sample offset, a tempo change, a
// jump back to order 1 at the end.
std::vector<uint8_t> busy_song() {
  XmModule m;
  m.name = "busy";
  m.speed = 3;
  XmInstrument sine = xm_instrument(xm_sine_sample(64, 100));
  sine.volume_envelope.points = {{0, 64}, {8, 20}, {20, 48}};
  sine.volume_envelope.on = true;
  sine.fadeout = 800;
  m.instruments.push_back(sine);
  m.instruments.push_back(xm_instrument(xm_square_sample(32, 60)));
  m.orders = {0, 1, 1};
  for (int p = 0; p < 2; ++p) {
    m.patterns.push_back(xm_pattern(16));
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 4; ++c)
        m.patterns[p].set(r, c, xm_cell(r % 3 ? "E-4" : "C-5", static_cast<uint8_t>(1 + (c + p) % 2), 0x30,
                                        r % 4 == 0 ? xm_fx('4') : r % 4 == 1 ? xm_fx('A') : xm_fx('R'), 0x23));
  }
  m.patterns[0].set(5, 1, xm_cell("G-4", 2, 0, xm_fx('9'), 0x01));
  m.patterns[0].set(8, 0, xm_cell("G-4", 1, 0, xm_fx('F'), 140));
  m.patterns[1].set(15, 3, xm_cell("", 0, 0, xm_fx('B'), 1));  // the last order jumps back to order 1
  return xm_write(m);
}

// One note, C-4 at 8,363 Hz, then BPM 140 from row 4; ends by running off its one order.
std::vector<uint8_t> tone_song() {
  XmModule m;
  m.channels = 1;
  m.instruments.push_back(xm_instrument(xm_sine_sample(64, 80)));
  m.patterns.push_back(xm_pattern(8));
  m.patterns[0].set(0, 0, xm_cell("C-4", 1));
  m.patterns[0].set(4, 0, xm_cell("", 0, 0, xm_fx('F'), 140));
  return xm_write(m);
}

// The intro's own song.
std::vector<uint8_t> intro_song() {
  std::ifstream in(QUINTAVELL_SOURCE_DIR "/resources/music.xm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct NamedSong {
  const char* name;
  std::vector<uint8_t> (*make)();
};
const NamedSong songs[] = {{"busy", busy_song}, {"tone", tone_song}, {"intro", intro_song}};

// At 44,100 the interface plays what the program-wide calls play, value for value.
TEST(QvSong, RendersWhatThePlayerCallsRender) {
  for (const NamedSong& named : songs) {
    SCOPED_TRACE(named.name);
    const std::vector<uint8_t> bytes = named.make();
    ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
    std::vector<int16_t> expected(2 * 50000);
    player_render(expected.data(), 50000);
    player_stop();
    SongPtr song = open_bytes(bytes, 0, -1);
    EXPECT_EQ(render(song.get(), 50000, 777), expected);
  }
}

// A pass ends where the song comes back to a row it has played: a render of
// one pass stops there, within a tick of qv_length_ms, and gives 0 after;
// two passes add the length of a later pass.
TEST(QvSong, PassesEndWhereTheLengthSays) {
  for (const NamedSong& named : songs) {
    for (uint32_t rate : {44100u, 48000u}) {
      SCOPED_TRACE(std::string(named.name) + " at " + std::to_string(rate));
      const std::vector<uint8_t> bytes = named.make();
      SongPtr once = open_bytes(bytes, rate, 1);
      const uint64_t length_ms = qv_length_ms(once.get());
      ASSERT_GT(length_ms, 0u);
      const size_t frames = render(once.get(), 10 * 60 * rate, 4096).size() / 2;
      const uint64_t tick_ms = 2500 / 32 + 1;  // the longest tick, at 32 BPM
      EXPECT_LE(std::max(frames * 1000 / rate, length_ms) - std::min(frames * 1000 / rate, length_ms), tick_ms);
      int16_t more[2];
      EXPECT_EQ(qv_render_s16(once.get(), more, 1), 0u);
      qv_position position;
      qv_get_position(once.get(), &position);
      EXPECT_EQ(position.ended, 1);
      EXPECT_EQ(position.frame, frames);

      SongPtr twice = open_bytes(bytes, rate, 2);
      const size_t two = render(twice.get(), 20 * 60 * rate, 4096).size() / 2;
      EXPECT_GT(two, frames);
      SongPtr endless = open_bytes(bytes, rate, -1);
      EXPECT_EQ(render(endless.get(), two + 5000, 4096).size() / 2, two + 5000);
    }
  }
}

// After a seek by time the next frame is exactly frame floor(ms x rate /
// 1000) of a render from the start, forward and back, within a block and
// across blocks, at both rates.
TEST(QvSong, SeeksByTimeLandOnTheFrameOfARenderFromTheStart) {
  const std::vector<uint8_t> bytes = busy_song();
  for (uint32_t rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    SongPtr reference = open_bytes(bytes, rate, -1);
    const size_t total = 12 * rate;
    const std::vector<int16_t> expected = render(reference.get(), total, 4096);
    ASSERT_EQ(expected.size(), 2 * total);
    ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t v) { return v != 0; }), 100000);
    SongPtr song = open_bytes(bytes, rate, -1);
    render(song.get(), 3000);
    for (uint64_t ms : {5000u, 5001u, 23u, 0u, 9999u, 9999u, 7000u, 11000u, 1u}) {
      SCOPED_TRACE(ms);
      ASSERT_EQ(qv_seek_ms(song.get(), ms), 1);
      const uint64_t frame = ms * rate / 1000;
      qv_position position;
      qv_get_position(song.get(), &position);
      EXPECT_EQ(position.frame, frame);
      const size_t count = std::min<size_t>(5000, total - frame);
      const std::vector<int16_t> got = render(song.get(), count, 313);
      ASSERT_EQ(got.size(), 2 * count);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + 2 * frame));
    }
    // After a seek by order a seek by time still lands on the render from the start.
    ASSERT_EQ(qv_seek_order(song.get(), 1, 3), 1);
    render(song.get(), 2000);
    ASSERT_EQ(qv_seek_ms(song.get(), 4000), 1);
    const uint64_t frame = 4000 * uint64_t{rate} / 1000;
    const std::vector<int16_t> got = render(song.get(), 3000);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + 2 * frame));
  }
}

TEST(QvSong, SeekBeyondTheLastPassLeavesTheSongAtItsEnd) {
  SongPtr song = open_bytes(tone_song(), 0, 1);
  EXPECT_EQ(qv_seek_ms(song.get(), qv_length_ms(song.get()) + 1000), 0);
  int16_t frame[2];
  EXPECT_EQ(qv_render_s16(song.get(), frame, 1), 0u);
  // A seek by order plays on from there until the song comes back to a row
  // played since: rows 4 to 7, then 0 to 3 again, all at the 140 BPM of row 4.
  ASSERT_EQ(qv_seek_order(song.get(), 0, 4), 1);
  EXPECT_EQ(render(song.get(), 44100 * 10).size() / 2, 8u * 6 * 787);
  EXPECT_EQ(qv_seek_order(song.get(), 0, 8), 0);  // the pattern has 8 rows
  EXPECT_EQ(qv_seek_order(song.get(), 1, 0), 0);  // and the song one order
}

// One channel, one pattern of `rows` rows, one note at its start.
std::vector<uint8_t> one_note_song(int speed, int bpm, int rows) {
  XmModule m;
  m.channels = 1;
  m.speed = speed;
  m.bpm = bpm;
  m.instruments.push_back(xm_instrument(xm_sine_sample(64, 80)));
  m.patterns.push_back(xm_pattern(rows));
  m.patterns[0].set(0, 0, xm_cell("C-4", 1));
  return xm_write(m);
}

// 16 rows of one tick at BPM 65,535: one frame a row, 16 frames a pass,
// which is 0 whole milliseconds.
std::vector<uint8_t> tiny_song() { return one_note_song(1, 65535, 16); }

// 65,535 rows of 31 ticks at 32 BPM: nearly two days before the song comes
// back, beyond the day the length is looked for within.
std::vector<uint8_t> endless_song() { return one_note_song(31, 32, 65535); }

// The length in frames is what a render of one pass gives, also where it is
// 0 whole milliseconds, and UINT64_MAX for a song without an end, where the
// length in milliseconds is 0 too. Each order's frame is that of the first
// tick a render plays at its row 0 (UINT64_MAX for the order the busy song
// never reaches), and a seek by frame lands there exactly, also off a whole
// millisecond.
TEST(QvSong, LengthAndOrderFramesAreThoseOfARender) {
  struct Case {
    const char* name;
    std::vector<uint8_t> (*make)();
    bool ends;
  };
  const Case cases[] = {{"tiny", tiny_song, true}, {"endless", endless_song, false}, {"busy", busy_song, true}};
  for (const Case& c : cases) {
    for (uint32_t rate : {44100u, 48000u}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
      const std::vector<uint8_t> bytes = c.make();
      SongPtr song = open_bytes(bytes, rate, 1);
      // The first tick at row 0 of each order, from the render's own ticks.
      std::vector<uint64_t> first(4, UINT64_MAX);
      qv_set_tick_hook(
          song.get(),
          [](void* user, const qv_tick* tick) {
            auto& first = *static_cast<std::vector<uint64_t>*>(user);
            if (tick->row == 0 && tick->order < 4 && first[tick->order] == UINT64_MAX) first[tick->order] = tick->frame;
          },
          &first);
      const size_t cap = 60 * rate;
      const std::vector<int16_t> whole = render(song.get(), cap, 4096);
      const uint64_t frames = whole.size() / 2;
      const uint64_t length = qv_length_frames(song.get());
      if (c.ends) {
        EXPECT_EQ(length, frames);
        EXPECT_EQ(qv_length_ms(song.get()), frames * 1000 / rate);
      } else {
        EXPECT_EQ(frames, cap);  // it plays on
        EXPECT_EQ(length, UINT64_MAX);
        EXPECT_EQ(qv_length_ms(song.get()), 0u);
      }
      for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        EXPECT_EQ(qv_order_frame(song.get(), order), first[order]);
        const uint64_t at = qv_order_frame(song.get(), order);
        EXPECT_EQ(qv_order_ms(song.get(), order), at == UINT64_MAX ? UINT64_MAX : at * 1000 / rate);
        if (at == UINT64_MAX || at >= frames) continue;
        ASSERT_EQ(qv_seek_frame(song.get(), at), 1);
        qv_position position;
        qv_get_position(song.get(), &position);
        EXPECT_EQ(position.frame, at);
        const std::vector<int16_t> got = render(song.get(), std::min<uint64_t>(3000, frames - at), 777);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + 2 * at));
        qv_get_position(song.get(), &position);
        EXPECT_EQ(position.order, order);
      }
      EXPECT_EQ(qv_order_frame(song.get(), -1), UINT64_MAX);
      EXPECT_EQ(qv_order_frame(song.get(), 256), UINT64_MAX);
      if (c.ends) {
        EXPECT_EQ(qv_seek_frame(song.get(), frames), 0);  // the end lies beyond the last frame
      }
    }
  }
  // A frame that is no whole millisecond: 4 more than that of 5,000 ms.
  const std::vector<uint8_t> bytes = busy_song();
  SongPtr reference = open_bytes(bytes, 44100, -1), song = open_bytes(bytes, 44100, -1);
  const std::vector<int16_t> expected = render(reference.get(), 230500);
  ASSERT_EQ(qv_seek_frame(song.get(), 220504), 1);
  const std::vector<int16_t> got = render(song.get(), 5000, 313);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + 2 * 220504));
  EXPECT_EQ(qv_seek_frame(nullptr, 0), 0);
  EXPECT_EQ(qv_length_frames(nullptr), UINT64_MAX);
  EXPECT_EQ(qv_order_frame(nullptr, 0), UINT64_MAX);
}

// At 48,000 a tick lasts floor(240,000 / BPM) frames and 8,363 Hz steps by
// 8363 / 48000 in 32.32; the song's length stays within a tick of its
// length at 44,100.
TEST(QvSong, At48000TicksAndStepsFollowTheRate) {
  struct Tick {
    uint64_t frame;
    uint32_t step_integer, step_fraction;
  };
  std::vector<Tick> ticks;
  SongPtr song = open_bytes(tone_song(), 48000, 1);
  qv_set_tick_hook(
      song.get(),
      [](void* user, const qv_tick* tick) {
        static_cast<std::vector<Tick>*>(user)->push_back(
            {tick->frame, tick->channels[0].step_integer, tick->channels[0].step_fraction});
      },
      &ticks);
  render(song.get(), 48000 * 10);
  ASSERT_EQ(ticks.size(), 8u * 6);
  EXPECT_EQ(ticks[1].frame - ticks[0].frame, 960u);    // 125 BPM
  EXPECT_EQ(ticks[30].frame - ticks[29].frame, 857u);  // 140 BPM from row 4
  EXPECT_EQ(ticks[0].step_integer, 0u);
  EXPECT_EQ(ticks[0].step_fraction, 748308572u);  // 8363 x 2^32 / 48000
  SongPtr at_44100 = open_bytes(tone_song(), 44100, 1);
  const int64_t difference = static_cast<int64_t>(qv_length_ms(song.get())) - static_cast<int64_t>(qv_length_ms(at_44100.get()));
  EXPECT_LE(std::abs(difference), 2500 / 125);
  EXPECT_EQ(qv_length_ms(song.get()), 4 * 6 * 960 * 1000 / 48000 + 4 * 6 * 857 * 1000 / 48000);
}

// Rates, pass counts, sizes and rule sets the library cannot take are
// refused; the ends of the rate range and 0 (44,100) are taken.
TEST(QvSong, OptionsOutOfRangeAreRefused) {
  const std::vector<uint8_t> bytes = tone_song();
  struct Case {
    qv_options options;
    qv_status status;
  };
  const Case cases[] = {
      {{sizeof(qv_options), 7999, 0, 0}, QV_ERROR_OPTIONS},
      {{sizeof(qv_options), 192001, 0, 0}, QV_ERROR_OPTIONS},
      {{sizeof(qv_options), 44100, -2, 0}, QV_ERROR_OPTIONS},
      {{sizeof(qv_options), 44100, 0, 2}, QV_ERROR_OPTIONS},
      {{0, 44100, 0, 0}, QV_ERROR_OPTIONS},
      {{sizeof(qv_options), 8000, 0, 0}, QV_OK},
      {{sizeof(qv_options), 192000, 0, 0}, QV_OK},
      {{sizeof(qv_options), 0, 0, 0}, QV_OK},
      {{8, 48000, 5, 7}, QV_OK},  // a caller built before `passes`: the fields beyond its size count as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.rate);
    qv_status status = QV_ERROR_ARGUMENT;
    SongPtr song(qv_open_memory(bytes.data(), bytes.size(), &c.options, &status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(song != nullptr, c.status == QV_OK);
  }
}

TEST(QvSong, FailuresSayWhy) {
  qv_status status = QV_OK;
  for (const char* path : {"/no/such/song.xm", "/"}) {
    EXPECT_EQ(qv_open_file(path, nullptr, &status), nullptr);
    EXPECT_EQ(status, QV_ERROR_OPEN) << path;
  }
  const std::vector<uint8_t> text(400, 'x');
  EXPECT_EQ(qv_open_memory(text.data(), text.size(), nullptr, &status), nullptr);
  EXPECT_EQ(status, QV_ERROR_NOT_XM);
  EXPECT_STREQ(qv_status_text(QV_ERROR_NOT_XM), "not an XM module");
  auto failing = [](void*, void*, size_t) -> size_t { return static_cast<size_t>(-1); };
  EXPECT_EQ(qv_open_stream(failing, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, QV_ERROR_READ);
}

// A stream is read forward and never further than the song's own sizes,
// however much follows it; what it gives is the song the memory block gives.
TEST(QvSong, StreamsAreReadNoFurtherThanTheSong) {
  std::vector<uint8_t> bytes = busy_song();
  const size_t song_bytes = bytes.size();
  bytes.resize(song_bytes + (1 << 20), 0);
  struct Stream {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } stream{&bytes, 0};
  auto read = [](void* user, void* buffer, size_t wanted) -> size_t {
    Stream* s = static_cast<Stream*>(user);
    const size_t n = std::min({wanted, s->bytes->size() - s->at, size_t{100}});  // short reads too
    std::memcpy(buffer, s->bytes->data() + s->at, n);
    s->at += n;
    return n;
  };
  qv_status status;
  SongPtr song(qv_open_stream(read, &stream, nullptr, &status));
  ASSERT_NE(song, nullptr) << qv_status_text(status);
  EXPECT_EQ(stream.at, song_bytes);
  SongPtr from_memory = open_bytes(bytes);
  EXPECT_EQ(render(song.get(), 20000), render(from_memory.get(), 20000));
}

// A song padded to 4 GiB in a sparse file opens as the song alone, its
// padding unread; a FIFO is read as a stream through its one opening.
TEST(QvSong, FilesAreReadAsFarAsTheSongGoes) {
  const std::vector<uint8_t> bytes = busy_song();
  const fs::path path = fs::temp_directory_path() / ("qv_padded_" + std::to_string(getpid()) + ".xm");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  fs::resize_file(path, uint64_t{4} << 30);
  qv_status status;
  SongPtr padded(qv_open_file(path.c_str(), nullptr, &status));
  ASSERT_NE(padded, nullptr) << qv_status_text(status);
  EXPECT_EQ(qv_get_info(padded.get())->missing_bytes, 0u);
  fs::remove(path);

  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  });
  SongPtr piped(qv_open_file(path.c_str(), nullptr, &status));
  writer.join();
  fs::remove(path);
  ASSERT_NE(piped, nullptr) << qv_status_text(status);
  SongPtr from_memory = open_bytes(bytes);
  EXPECT_EQ(render(piped.get(), 20000), render(from_memory.get(), 20000));
}

// What the file holds, from the loader's one walk.
TEST(QvSong, InfoTellsWhatTheFileHolds) {
  XmModule m;
  m.name = "facts  ";
  m.tracker_name = "writer 2";
  m.channels = 3;
  XmSample looped = xm_sine_sample(100, 90, XmSampleFormat::pcm16);
  looped.name = "wave\x01 ";
  looped.loop_start = 10;
  looped.loop_length = 40;
  looped.loop = XmLoop::pingpong;
  XmInstrument instrument = xm_instrument(looped);
  instrument.name = "lead";
  m.instruments.push_back(instrument);
  m.patterns.push_back(xm_pattern(12));
  m.patterns[0].set(2, 1, xm_cell("D-5", 1, 0x40, xm_fx('A'), 0x0F));
  m.orders = {0, 1};
  m.truncate_to = xm_write(m).size() - 30;
  const std::vector<uint8_t> bytes = xm_write(m);
  SongPtr song = open_bytes(bytes);
  const qv_info* info = qv_get_info(song.get());
  EXPECT_STREQ(info->title, "facts");
  EXPECT_STREQ(info->tracker, "writer 2");
  EXPECT_EQ(info->version, 0x0104u);
  EXPECT_EQ(info->channels, 3);
  EXPECT_EQ(info->order_count, 2);
  EXPECT_EQ(info->pattern_count, 2);  // the pattern order 1 names is made
  EXPECT_EQ(info->pattern_rows[0], 12);
  EXPECT_EQ(info->pattern_rows[1], 64);
  ASSERT_EQ(info->instrument_count, 1);
  EXPECT_STREQ(info->instruments[0].name, "lead");
  ASSERT_EQ(info->instruments[0].sample_count, 1);
  const qv_sample_info& sample = info->instruments[0].samples[0];
  EXPECT_STREQ(sample.name, "wave?");
  EXPECT_EQ(sample.bits, 16);
  EXPECT_EQ(sample.loop_type, 2);
  EXPECT_EQ(sample.loop_start, 10u);
  EXPECT_EQ(info->missing_bytes, 30u);
  qv_cell cell;
  ASSERT_EQ(qv_get_cell(song.get(), 0, 2, 1, &cell), 1);
  EXPECT_EQ(cell.note, xm_note("D-5"));
  EXPECT_EQ(cell.parameter, 0x0F);
  EXPECT_EQ(qv_get_cell(song.get(), 0, 12, 0, &cell), 0);
  EXPECT_EQ(qv_get_cell(song.get(), 0, 0, 3, &cell), 0);
}

// Two songs rendered on two threads at once give, frame for frame, what
// each gives alone.
TEST(QvSong, TwoThreadsRenderTwoSongsAsEachAlone) {
  const std::vector<uint8_t> first = busy_song();
  const std::vector<uint8_t> second = intro_song();
  const size_t frames = 5 * 44100;
  SongPtr a = open_bytes(first, 44100, -1), b = open_bytes(second, 48000, -1);
  const std::vector<int16_t> alone_a = render(a.get(), frames), alone_b = render(b.get(), frames);
  for (int round = 0; round < 3; ++round) {
    SongPtr x = open_bytes(first, 44100, -1), y = open_bytes(second, 48000, -1);
    std::vector<int16_t> got_a, got_b;
    std::thread one([&] { got_a = render(x.get(), frames, 1024); });
    std::thread two([&] { got_b = render(y.get(), frames, 999); });
    one.join();
    two.join();
    EXPECT_EQ(got_a, alone_a);
    EXPECT_EQ(got_b, alone_b);
  }
}

}  // namespace
