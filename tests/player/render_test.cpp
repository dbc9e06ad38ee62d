// Rendering into the caller's buffer: the device's values however the
// requests are cut, the float form of the same sums, the queries, seeking,
// replacement and the calls that must refuse.
#include <cmath>

#include "platform/testing/threads.h"
#include "player/playback.h"
#include "tests/support/program_song.h"
#include "tests/player/sound_fixture.h"

using namespace player;

// Declared by hand, with no shared header: a C name carries no parameter types, so a definition
// that drifts from this signature would still link and then misread its arguments.
extern "C" int c_interface_render(const void* bytes, size_t size, int16_t* out, uint32_t frames, char* title,
                                  size_t title_size);

namespace {

using RenderTest = SoundTest;

const std::string music = std::string(QUINTAVELL_SOURCE_DIR) + "/resources/music.xm";

// 125 BPM: 882 frames a tick; speed 6: 5292 frames a row.
constexpr uint32_t row_frames = 5292;

// Three orders of 4-row patterns 0, 1, 0, the tone sounding from row 0.
std::vector<uint8_t> three_order_module() {
  XmModule m;
  m.name = "three orders";
  m.orders = {0, 1, 0};
  m.instruments.push_back(xm_instrument(xm_square_sample(64, 100)));
  m.patterns = {xm_pattern(4), xm_pattern(4)};
  m.patterns[0].set(0, 0, xm_cell("C-4", 1));
  // The higher note sits in channel 1 while the tone from channel 0 is left running, so sound goes
  // on through the change of order.
  m.patterns[1].set(0, 1, xm_cell("G-4", 1));
  return xm_write(m);
}

// Renders `total` frames in requests of the given sizes, taken in turn.
std::vector<int16_t> render_in_pieces(uint32_t total, const std::vector<uint32_t>& pieces) {
  // Two values a frame, left and right, which is why frame offsets are doubled wherever they index
  // this buffer.
  std::vector<int16_t> values(total * 2);
  for (uint32_t done = 0, k = 0; done < total; ++k) {
    // The sizes repeat until the total is reached and the last is cut to fit: {7, 1000, 3001} asks
    // for 7, 1000, 3001, 7 and so on. A size of 0 would loop forever.
    const uint32_t n = std::min(pieces[k % pieces.size()], total - done);
    EXPECT_EQ(player_render(values.data() + done * 2, n), n);
    // Advances by what was asked, not by what came back, so a refused render fails its expectation
    // but the loop still ends.
    done += n;
  }
  return values;
}

TEST_F(RenderTest, RequestsOfAnySizeGiveTheDevicesValues) {
  const std::vector<uint8_t> bytes = tone_module("pieces");
  const std::vector<int16_t> reference = reference_render(bytes, 8);
  const uint32_t total = 8 * output_block_frames;
  for (const std::vector<uint32_t>& pieces : std::vector<std::vector<uint32_t>>{{total}, {1}, {7, 1000, 3001}, {1024}, {1023, 1}}) {
    // Loading again puts the song back at frame 0, so every way of cutting is compared with the
    // same reference.
    ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
    EXPECT_EQ(render_in_pieces(total, pieces), reference) << "first piece " << pieces[0];
  }
}

TEST_F(RenderTest, FloatsAreTheSumsThatTheValuesAreRoundedFrom) {
  // The song itself from its file, 2 s: float and 16-bit requests interleaved.
  ASSERT_NE(player_load(music.c_str(), 0, PLAYER_FROM_FILE), 0);
  constexpr uint32_t total = 88200;
  std::vector<int16_t> values = render_in_pieces(total, {total});
  ASSERT_NE(player_load(music.c_str(), 0, PLAYER_FROM_FILE), 0);
  int mismatches = 0;
  for (uint32_t done = 0; done < total;) {
    // Traced: 500 floats at frame 0, then 777 frames of 16-bit values at 500, then 777 floats at
    // 1277. Both forms advance one shared position, so a frame lost or repeated at a switch would
    // shift everything after it.
    const uint32_t n = std::min<uint32_t>(done % 3 == 0 ? 500 : 777, total - done);
    if ((done / 500) % 2 == 0) {
      std::vector<float> floats(n * 2);
      ASSERT_EQ(player_render_float(floats.data(), n), n);
      for (uint32_t k = 0; k < n * 2; ++k) {
        const float sum = std::nearbyint(floats[k] * 32768.0f);
        // Rounding comes before the clamp. A float sum may lie beyond full scale, where the 16-bit
        // form saturates: 1.5 gives 49152, which must compare as 32767.
        const int16_t expected = static_cast<int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
        mismatches += expected != values[done * 2 + k];
      }
    } else {
      std::vector<int16_t> part(n * 2);
      ASSERT_EQ(player_render(part.data(), n), n);
      // A 16-bit piece adds at most 1 to the count however many values differ, while a float piece
      // adds 1 for each differing value.
      mismatches += !std::equal(part.begin(), part.end(), values.begin() + done * 2);
    }
    done += n;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RenderTest, FloatsFollowTheMasterVolume) {
  const std::vector<uint8_t> bytes = tone_module();
  std::vector<float> full(2048), half(2048), silent(2048);
  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  player_render_float(full.data(), 1024);
  player_set_volume(48);  // divisor 32: half
  // The volume outlives the load, and the load restarts the song, so index k is the same moment in
  // all three buffers.
  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  player_render_float(half.data(), 1024);
  player_set_volume(0);
  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  player_render_float(silent.data(), 1024);
  for (int k = 0; k < 2048; ++k) {
    // Exact equality is meant: halving a float only lowers its exponent, so no rounding error
    // needs a tolerance.
    ASSERT_EQ(half[k], full[k] / 2) << k;
    ASSERT_EQ(silent[k], 0.0f) << k;
  }
}

TEST_F(RenderTest, TimeAndPositionAreThoseOfTheLastFrameRendered) {
  const std::vector<uint8_t> bytes = three_order_module();
  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  EXPECT_STREQ(player_get_title(), "three orders");
  EXPECT_EQ(player_get_position(), 0u);
  EXPECT_EQ(player_get_time(), 0u);
  EXPECT_EQ(player_get_level(), 0u);
  struct Case {
    uint32_t frames;  // rendered in all
    uint32_t order, row;
  };
  // Totals count frames, so the last frame rendered has index total - 1: after 5292 frames that is
  // 5291, still in row 0, and one more frame enters row 1. The last case wraps round to order 0.
  const Case cases[] = {{1, 0, 0}, {row_frames, 0, 0}, {row_frames + 1, 0, 1}, {4 * row_frames, 0, 3},
                        {4 * row_frames + 1, 1, 0}, {9 * row_frames, 2, 0}, {12 * row_frames + 1, 0, 0}};
  std::vector<int16_t> values(2 * 12 * row_frames + 2);
  uint32_t done = 0;
  for (const Case& c : cases) {
    player_render(values.data(), c.frames - done);
    done = c.frames;
    EXPECT_EQ(player_get_position(), c.order << 16 | c.row) << c.frames << " frames";
    // Milliseconds rounded down, 882 frames being 20 ms: 5292 frames give 120. After the wrap,
    // 63505 frames give 1440, so time does not restart with the song.
    EXPECT_EQ(player_get_time(), static_cast<uint32_t>(uint64_t{done} * 20 / 882)) << c.frames << " frames";
  }
  EXPECT_NE(player_get_level(), 0u);
}

TEST_F(RenderTest, TempoIsThatOfTheBlockOfTheLastFrame) {
  XmModule m;
  m.speed = 3;
  m.bpm = 140;
  m.patterns = {xm_pattern(64)};
  // Effect F sets the speed for parameters below 0x20 and the BPM from there up, so changing both
  // in one row takes two channels.
  m.patterns[0].set(2, 0, xm_cell("", 0, 0, xm_fx('F'), 0x05));  // speed 5 ...
  m.patterns[0].set(2, 1, xm_cell("", 0, 0, xm_fx('F'), 0xFF));  // ... at 255 BPM
  const std::vector<uint8_t> bytes = xm_write(m);
  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  EXPECT_EQ(player_get_tempo(), 0u);
  std::vector<int16_t> values(2 * 4722);
  player_render(values.data(), 1);  // rows 0 and 1 take 2 x 3 x 787 frames: 4722
  EXPECT_EQ(player_get_tempo(), 3u << 16 | 140);
  // With the one frame before, 4723 frames are now rendered; the last has index 4722, just past
  // the two rows.
  player_render(values.data(), 4722);  // the first frame of row 2
  EXPECT_EQ(player_get_tempo(), 5u << 16 | 255);
}

TEST_F(RenderTest, AStartOrderIsWhereTheFirstFrameIs) {
  const std::vector<uint8_t> bytes = three_order_module();
  std::vector<int16_t> values(2);
  for (const auto& [start, order] : {std::pair{2, 2u}, {1, 1u}, {3, 0u}, {-1, 0u}}) {  // beyond the song: its start
    // Must be set before the load, which takes it and puts it back to 0. With three orders, 3 is
    // the first value beyond the song.
    playback_start_order = start;
    ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
    EXPECT_EQ(playback_start_order, 0);  // taken once
    player_render(values.data(), 1);
    EXPECT_EQ(player_get_position(), order << 16) << "start " << start;
  }
}

TEST_F(RenderTest, SeekingJumpsWithTheNextFrameAndTimeGoesOn) {
  const std::vector<uint8_t> bytes = three_order_module();
  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  std::vector<int16_t> values(2 * row_frames);
  player_render(values.data(), 1500);  // into the middle of the second block
  EXPECT_EQ(player_seek_order(3), 0);  // beyond the song
  EXPECT_EQ(player_seek_order(-1), 0);
  ASSERT_NE(player_seek_order(2), 0);
  EXPECT_EQ(player_get_position(), 0u);  // the last frame rendered is still order 0's
  // One frame is enough to arrive at order 2, so what was left of the block under way at the seek
  // is dropped, not played out first.
  player_render(values.data(), 1);
  EXPECT_EQ(player_get_position(), 2u << 16);
  player_render(values.data(), row_frames);
  EXPECT_EQ(player_get_position(), 2u << 16 | 1);
  // 1501 + 5292 = 6793 frames, or 154 ms: time counts frames rendered, not the place in the song.
  EXPECT_EQ(player_get_time(), (1501 + row_frames) * 20 / 882);
}

TEST_F(RenderTest, OnTheDeviceTheSeekIsHeardAfterTheBlocksInTheBuffer) {
  constexpr uint32_t block_bytes = 4096;
  const std::vector<uint8_t> bytes = three_order_module();
  ASSERT_NE(player_play(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  EXPECT_EQ(player_get_position(), 0u);
  // The seek comes before the device has played anything, so the 16 blocks already queued, 0 to
  // 15, still hold the old order.
  ASSERT_NE(player_seek_order(2), 0);
  platform_test_sound_play(15 * block_bytes);  // block 15 is heard: the last before the seek, in row 3
  // Polled because the playback thread updates it in its own time. Time is that of the end of the
  // block being heard: 16 x 1024 = 16384 frames, or 371 ms. The last of these frames lies in row
  // 3, since three rows take 15876.
  ASSERT_TRUE(eventually([] { return player_get_time() == 16 * 1024 * 20 / 882; }));
  EXPECT_EQ(player_get_position(), 3u);
  platform_test_sound_play(block_bytes);  // song block 16, the first after the seek, at its row 0
  ASSERT_TRUE(eventually([] { return player_get_time() == 17 * 1024 * 20 / 882; }));
  EXPECT_EQ(player_get_position(), 2u << 16);
}

TEST_F(RenderTest, ASecondLoadReplacesTheFirst) {
  const std::vector<uint8_t> first = three_order_module();
  const std::vector<uint8_t> second = tone_module("second");
  const std::vector<int16_t> reference = reference_render(second, 3);
  ASSERT_NE(player_load(first.data(), first.size(), PLAYER_FROM_MEMORY), 0);
  std::vector<int16_t> values(2 * 5000);
  player_render(values.data(), 5000);
  // Left pending on purpose: no frame is rendered before the next load, and a seek carried over
  // into the second module would upset the comparison with its reference.
  player_seek_order(1);
  ASSERT_NE(player_load(second.data(), second.size(), PLAYER_FROM_MEMORY), 0);
  EXPECT_STREQ(player_get_title(), "second");
  EXPECT_EQ(player_get_time(), 0u);
  EXPECT_EQ(render_in_pieces(3 * output_block_frames, {100}), reference);

  // A load for rendering also ends a module playing on the device.
  ASSERT_NE(player_play(first.data(), first.size(), PLAYER_FROM_MEMORY), 0);
  ASSERT_NE(player_load(second.data(), second.size(), PLAYER_FROM_MEMORY), 0);
  // Checked without polling: the device must be closed and the playback thread ended by the time
  // the load returns.
  EXPECT_EQ(platform_test_sound_open_count(), 0);
  EXPECT_EQ(platform_test_threads_running(), 0);
  EXPECT_EQ(render_in_pieces(3 * output_block_frames, {3072}), reference);
}

TEST_F(RenderTest, RenderingRefusesWithoutAModuleLoadedForIt) {
  const std::vector<uint8_t> bytes = tone_module();
  // The 7s are a marker: 64 values hold the 32 frames asked for below, so a refused call that
  // wrote anything, even silence, would show in the 16-bit buffer.
  std::vector<int16_t> values(64, 7);
  std::vector<float> floats(64, 7.0f);
  auto untouched = [&] { return std::count(values.begin(), values.end(), 7) == 64 && floats[0] == 7.0f; };
  EXPECT_EQ(player_render(values.data(), 32), 0u);  // before any load
  EXPECT_EQ(player_seek_order(0), 0);
  const std::vector<uint8_t> not_xm(400, 'x');
  EXPECT_EQ(player_load(not_xm.data(), not_xm.size(), PLAYER_FROM_MEMORY), 0);
  EXPECT_STREQ(player_get_failure(), "not an XM module");
  EXPECT_EQ(player_render(values.data(), 32), 0u);
  // A failed load must leave no heap behind, just as a stop must.
  EXPECT_EQ(player_heap, nullptr);
  EXPECT_STREQ(player_get_title(), "");
  EXPECT_EQ(player_load("/nonexistent/song.xm", 0, PLAYER_FROM_FILE), 0);
  EXPECT_EQ(player_load(nullptr, 0, PLAYER_FROM_MEMORY), 0);

  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  // A load that succeeds clears the failure text of the one before.
  EXPECT_STREQ(player_get_failure(), "");
  ASSERT_EQ(player_stop(), 0);
  EXPECT_EQ(player_render_float(floats.data(), 32), 0u);
  EXPECT_EQ(player_heap, nullptr);

  ASSERT_NE(player_load(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);
  // The same bytes are loaded, but now for the device, so both render calls must refuse although a
  // module is present.
  ASSERT_NE(player_play(bytes.data(), bytes.size(), PLAYER_FROM_MEMORY), 0);  // the device takes over
  EXPECT_EQ(player_render(values.data(), 32), 0u);
  EXPECT_EQ(player_render_float(floats.data(), 32), 0u);
  EXPECT_TRUE(untouched());
  EXPECT_EQ(player_pause(), 0u);  // the device's result: MMSYSERR_NOERROR
}

TEST_F(RenderTest, ACProgramRendersTheSameValues) {
  const std::vector<uint8_t> bytes = tone_module("from C");
  const std::vector<int16_t> reference = reference_render(bytes, 2);
  std::vector<int16_t> values(reference.size());
  char title[32];
  // The length is passed in frames, and two blocks of frames fill the buffer exactly, as it has
  // the size of the reference.
  ASSERT_NE(c_interface_render(bytes.data(), bytes.size(), values.data(), 2 * output_block_frames, title, sizeof title), 0);
  EXPECT_STREQ(title, "from C");
  EXPECT_EQ(values, reference);
}

}  // namespace
