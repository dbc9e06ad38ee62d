// The song's length: where a pass ends, what it and the later passes take,
// held against the real sequencer, and that asking leaves playback as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/player.h"
#include "player/song_flow.h"
#include "tests/support/program_song.h"
#include "tests/player/replay_fixture.h"

using namespace player;

namespace {

constexpr uint64_t tick = 882;  // frames of a tick at 125 BPM
constexpr uint64_t row = 3 * tick;  // the cases play at speed 3

struct Placed {
  int pattern, row, channel;
  XmCell cell;
};

struct FlowCase {
  const char* what;
  std::vector<uint8_t> orders;
  uint16_t restart;
  std::vector<uint16_t> pattern_rows;
  std::vector<Placed> cells;
  uint64_t first_pass, later_pass;  // frames
  int return_order, return_row;
};

XmCell fx(char letter, uint8_t param) { return xm_cell("", 0, 0, xm_fx(letter), param); }

const FlowCase flow_cases[] = {
    {"running off the last order returns to order 0", {0, 1}, 0, {4, 4}, {}, 8 * row, 8 * row, 0, 0},
    {"the restart position is where later passes begin", {0, 1, 2}, 1, {4, 4, 4}, {}, 12 * row, 8 * row, 1, 0},
    {"a restart position past the song returns to order 0", {0, 1}, 5, {4, 4}, {}, 8 * row, 8 * row, 0, 0},
    {"a position jump back", {0, 1, 2}, 0, {4, 4, 4}, {{1, 2, 0, fx('B', 1)}}, 7 * row, 3 * row, 1, 0},
    {"a pattern break on the last order goes back into order 0", {0, 1}, 0, {4, 4}, {{1, 1, 1, fx('D', 0x02)}},
     6 * row, 4 * row, 0, 2},
    {"a jump forward skips orders; the song ends when it runs off", {0, 1, 2}, 0, {4, 4, 4}, {{0, 3, 0, fx('B', 2)}},
     8 * row, 8 * row, 0, 0},
    // Inner loop: rows 2..3 twice; outer loop: rows 0..5 twice, the inner one
    // again inside each; then rows 6 and 7: 8 + 8 + 2 rows.
    {"nested pattern loops are played rows",
     {0},
     0,
     {8},
     {{0, 2, 0, fx('E', 0x60)}, {0, 3, 0, fx('E', 0x61)}, {0, 0, 1, fx('E', 0x60)}, {0, 5, 1, fx('E', 0x61)}},
     18 * row,
     18 * row,
     0,
     0},
    // Row 1 lasts 3 x 3 ticks; rows 2 and 3 play at 32 BPM, and so does the
    // whole of every later pass.
    {"a pattern delay and a tempo change",
     {0},
     0,
     {4},
     {{0, 1, 0, fx('E', 0xE2)}, {0, 2, 1, fx('F', 0x20)}},
     12 * tick + 6 * 3445,
     18 * 3445,
     0,
     0},
    // Row 1 sets the loop start again on every pass, so that the counter of
    // rows 2 and 3 never runs out: rows 1, 2, 3 repeat without end. The song
    // ends where row 1 comes back in the state it had: after 0 1 2 1 2 3.
    {"a pattern loop that never runs out ends where it repeats itself",
     {0},
     0,
     {5},
     {{0, 1, 0, fx('E', 0x60)}, {0, 2, 0, fx('E', 0x61)}, {0, 3, 0, fx('E', 0x61)}},
     6 * row,
     3 * row,
     0,
     1},
    {"a pattern jump to its own row 0 ends after one row", {0}, 0, {4}, {{0, 0, 0, fx('B', 0)}}, row, row, 0, 0},
};

class SongFlowTest : public Replay {
 protected:
  void build(const FlowCase& c) {
    song.speed = 3;
    song.orders = c.orders;
    song.restart_position = c.restart;
    song.patterns.clear();
    for (uint16_t rows : c.pattern_rows) song.patterns.push_back(xm_pattern(rows));
    for (const Placed& p : c.cells) song.patterns[p.pattern].set(p.row, p.channel, p.cell);
  }
};

// The real sequencer's position at the first tick that starts at or after `frames`.
std::pair<int, int> sequencer_position_at(uint64_t frames) {
  while (true) {
    const bool row_start = module.tick == 0 && module.tick_samples_left == 0;
    if (row_start && static_cast<uint64_t>(render_frames_done()) >= frames) {
      EXPECT_EQ(static_cast<uint64_t>(render_frames_done()), frames) << "no row starts there";
      render_ticks(1);
      return {module.order, module.row};
    }
    render_ticks(1);
  }
}

TEST_F(SongFlowTest, PassesEndWhereTheSongReturnsAndTheSequencerAgrees) {
  for (const FlowCase& c : flow_cases) {
    SCOPED_TRACE(c.what);
    build(c);
    load();
    const SongFlow* flow = song_flow_of_loaded();
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(flow->ends);
    EXPECT_EQ(flow->first_pass_frames, c.first_pass);
    EXPECT_EQ(flow->later_pass_frames, c.later_pass);
    EXPECT_EQ(flow->return_order, c.return_order);
    EXPECT_EQ(flow->return_row, c.return_row);
    EXPECT_EQ(player_song_length_ms(), c.first_pass * 20 / 882);
    // The sequencer itself, played on: it is at the return position when
    // each of the first two passes ends.
    const std::pair<int, int> returned{c.return_order, c.return_row};
    EXPECT_EQ(sequencer_position_at(flow->first_pass_frames), returned);
    EXPECT_EQ(sequencer_position_at(flow->first_pass_frames + flow->later_pass_frames), returned);
  }
}

TEST_F(SongFlowTest, OrdersStartWhereTheyAreFirstPlayed) {
  build(flow_cases[5]);  // order 0, then the jump to order 2; order 1 is never played
  load();
  const SongFlow* flow = song_flow_of_loaded();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->order_frames[0], 0u);
  EXPECT_EQ(flow->order_frames[1], song_flow_never);
  EXPECT_EQ(flow->order_frames[2], 4 * row);
}

TEST_F(SongFlowTest, AskingWhilePlayingLeavesThePlaybackAsItWas) {
  build(flow_cases[6]);
  song.patterns[0].set(0, 2, xm_cell("C-4", 1));
  song.patterns[0].set(4, 3, xm_cell("E-4", 1, 0, xm_fx('E'), 0x52));  // finetune: a sample field the song sets
  std::vector<MixFrame> undisturbed, asked;
  load();
  render_ticks(40, &undisturbed);
  load();
  render_ticks(20, &asked);
  EXPECT_NE(player_song_length_ms(), 0u);
  render_ticks(20, &asked);
  ASSERT_EQ(asked.size(), undisturbed.size());
  EXPECT_EQ(std::memcmp(asked.data(), undisturbed.data(), asked.size() * sizeof(MixFrame)), 0);
}

TEST_F(SongFlowTest, NoLengthWithoutAModuleOrWithoutAnEnd) {
  player_stop();
  EXPECT_EQ(player_song_length_ms(), 0u);
  EXPECT_EQ(song_flow_of_loaded(), nullptr);
  // 65,535 rows of 31 ticks at 32 BPM: nearly two days before the song returns.
  song.channels = 1;
  song.speed = 31;
  song.bpm = 32;
  song.patterns = {xm_pattern(65535)};
  load();
  EXPECT_EQ(player_song_length_ms(), 0u);
  ASSERT_NE(song_flow_of_loaded(), nullptr);
  EXPECT_FALSE(song_flow_of_loaded()->ends);
}

}  // namespace
