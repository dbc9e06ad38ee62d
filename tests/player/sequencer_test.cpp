// Song flow: tick lengths, rows and orders, position effects in channel
// order, and the latching of notes and instruments.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "player/sequencer.h"
#include "tests/support/program_song.h"
#include "tests/player/replay_fixture.h"

using namespace player;

namespace {

using Position = std::pair<int, int>;  // order, row

// The order and row of each of the next `count` rows.
std::vector<Position> rows_played(int count) {
  std::vector<Position> played;
  while (static_cast<int>(played.size()) < count) {
    // The tick counter is read before rendering, since the call moves it on; order and row are
    // read afterwards, once the tick has taken up its row. The loop stops one tick into the last
    // row counted, so a second call first plays out that row and then collects the ones after it.
    const bool first_tick = module.tick == 0;
    render_ticks(1);
    if (first_tick) played.push_back({module.order, module.row});
  }
  return played;
}

TEST_F(Replay, TickLengthFollowsTempo) {
  load();
  // A tick lasts 110250 / BPM frames, rounded down: 110250 / 32 = 3445.3 gives 3445. BPM 0 yields
  // the undivided 110250 instead of a division by zero.
  const std::pair<uint32_t, int32_t> cases[] = {{125, 882}, {32, 3445}, {255, 432}, {0, 110250}};
  for (const auto& [bpm, frames] : cases) {
    sequencer_set_bpm(program_song, bpm);
    EXPECT_EQ(module.samples_per_tick, frames) << "BPM " << bpm;
  }
}

TEST_F(Replay, TempoEffectSetsTheLengthOfItsOwnTick) {
  put(0, 0, xm_cell("", 0, 0, xm_fx('F'), 0x20));
  load();
  render_ticks(1);
  render_ticks(1);
  EXPECT_EQ(render_frames_done(), 2 * 3445);  // 32 BPM from the first tick on
}

TEST_F(Replay, RowsAndOrdersFollowEachOther) {
  struct Case {
    const char* what;
    std::vector<uint8_t> orders;
    uint16_t restart;
    std::vector<Position> expected;
  };
  const Case cases[] = {
      {"pattern end leads to the next order", {0, 1}, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}}},
      {"the restart position follows the last order", {0, 1, 0}, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}}},
      {"a restart position past the song goes to order 0", {1, 0}, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    song.speed = 3;
    song.orders = c.orders;
    song.restart_position = c.restart;
    // The fixture's song outlives each case, so every field that a case depends on is set again
    // before loading.
    song.patterns = {xm_pattern(2), xm_pattern(2)};
    load();
    const int frames_per_row = 3 * 882;
    EXPECT_EQ(rows_played(static_cast<int>(c.expected.size())), c.expected) << c.what;
    // All rows but the last are played whole, and the last for one of its three ticks. Five rows
    // make 5 x 3 - 2 = 13 ticks, or 11466 frames.
    EXPECT_EQ(render_frames_done(), frames_per_row * static_cast<int>(c.expected.size()) - 2 * 882) << c.what;
  }
}

TEST_F(Replay, PositionEffectsActInChannelOrder) {
  struct Case {
    const char* what;
    XmCell first, second;  // channels 0 and 1 of row 0, order 0
    Position next;
  };
  // B sets the order and puts the row back to 0, while D sets the row and keeps an order already
  // chosen by B, so the channel order decides the outcome. D's parameter is read as tens and ones:
  // 0x3A is 3 x 10 + 10 = 40.
  const Case cases[] = {
      {"B then D: order of B, row of D", xm_cell("", 0, 0, xm_fx('B'), 2), xm_cell("", 0, 0, xm_fx('D'), 0x05), {2, 5}},
      {"D then B: row 0 of B's order", xm_cell("", 0, 0, xm_fx('D'), 0x05), xm_cell("", 0, 0, xm_fx('B'), 2), {2, 0}},
      {"B to the song length goes to order 0", xm_cell("", 0, 0, xm_fx('B'), 3), {}, {0, 0}},
      {"D3A is row 40", xm_cell("", 0, 0, xm_fx('D'), 0x3A), {}, {1, 40}},
      {"the later of two D wins", xm_cell("", 0, 0, xm_fx('D'), 0x02), xm_cell("", 0, 0, xm_fx('D'), 0x03), {1, 3}},
      {"E6 then D: D's row", xm_cell("", 0, 0, xm_fx('E'), 0x61), xm_cell("", 0, 0, xm_fx('D'), 0x04), {1, 4}},
  };
  for (const Case& c : cases) {
    song.orders = {0, 1, 2};
    // New patterns clear the cells of the case before, which would otherwise still act where this
    // case leaves a channel empty.
    song.patterns = {xm_pattern(64), xm_pattern(64), xm_pattern(64)};
    put(0, 0, c.first);
    put(0, 1, c.second);
    load();
    EXPECT_EQ(rows_played(2)[1], c.next) << c.what;
  }
}

TEST_F(Replay, PatternBreakOnTheLastOrderGoesToOrderZero) {
  song.orders = {0, 1};
  song.patterns = {xm_pattern(4), xm_pattern(4)};
  song.patterns[1].set(0, 0, xm_cell("", 0, 0, xm_fx('D'), 0x02));
  load();
  // The break leaves order 1 after its row 0; the order wraps to 0, but the row asked for survives
  // the wrap, hence {0, 2}.
  EXPECT_EQ(rows_played(6), (std::vector<Position>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {0, 2}}));
}

TEST_F(Replay, BreakPastTheEndOfTheNextPatternStartsItFromTheTop) {
  song.orders = {0, 1};
  song.patterns = {xm_pattern(64), xm_pattern(4)};
  put(0, 0, xm_cell("", 0, 0, xm_fx('D'), 0x10));  // row 10 of a 4-row pattern
  load();
  EXPECT_EQ(rows_played(3), (std::vector<Position>{{0, 0}, {1, 0}, {1, 1}}));
}

TEST_F(Replay, PatternLoopPlaysTheSectionThreeTimes) {
  put(4, 0, xm_cell("", 0, 0, xm_fx('E'), 0x60));
  // E62 jumps back twice, so rows 4 to 8 are heard three times in all.
  put(8, 0, xm_cell("", 0, 0, xm_fx('E'), 0x62));
  load();
  std::vector<int> rows;
  for (const Position& p : rows_played(17)) rows.push_back(p.second);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4, 5, 6}));
  // Playback goes on from the 17th row, which was row 6 of the third time through; rows 7 and 8
  // finish it, and the spent loop then lets row 9 follow.
  EXPECT_EQ(rows_played(2), (std::vector<Position>{{0, 7}, {0, 8}}));
  EXPECT_EQ(rows_played(1)[0], (Position{0, 9}));
}

TEST_F(Replay, SpeedEffects) {
  struct Case {
    uint8_t param;
    int ticks_per_row;
  };
  // Speed 0 plays as one tick per row. 0x1F is the last parameter taken as a speed; 0x20 already
  // sets the tempo.
  const Case cases[] = {{0x00, 1}, {0x01, 1}, {0x1F, 31}, {0x03, 3}};
  for (const Case& c : cases) {
    put(0, 0, xm_cell("", 0, 0, xm_fx('F'), c.param));
    load();
    rows_played(2);  // row 0, then the first tick of row 1
    EXPECT_EQ(render_frames_done(), c.ticks_per_row * 882 + 882) << "F" << int(c.param);
  }
}

TEST_F(Replay, PatternDelayLengthensTheRowAndRunsItsEffects) {
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('A'), 0x01));
  put(0, 1, xm_cell("", 0, 0, xm_fx('E'), 0xE2));
  load();
  rows_played(2);
  EXPECT_EQ(render_frames_done(), 18 * 882 + 882);  // speed 6 x (1 + 2) ticks
  // The first ticks of the two repeats slide too. If they counted as row starts, only 15 of the 18
  // ticks would slide and the volume would be 49.
  EXPECT_EQ(channel().volume, 64 - 17);             // ticks 1..17 slid the volume down
}

TEST_F(Replay, TonePortamentoRowLatchesNothing) {
  XmInstrument second = xm_instrument(xm_square_sample(64, 100));
  second.samples[0].volume = 20;
  song.instruments.push_back(second);
  put(0, 0, xm_cell("C-4", 1, 0x30));  // volume 32
  put(1, 0, xm_cell("C-5", 2, 0, xm_fx('3'), 0x08));
  load();
  ticks(6);
  // A copy is needed here, because channel() refers to the live record that the next tick
  // overwrites.
  const Channel before = channel();
  const Sample* sample = voice().sample;
  ticks(1);
  EXPECT_EQ(channel().note_index, before.note_index);
  EXPECT_EQ(channel().instrument_index, 0);
  EXPECT_EQ(channel().period, before.period);
  // Linear periods have 64 steps to the semitone and fall as the pitch rises, so an octave up is
  // 768 less. Only the target moves on the row's first tick; the sounding period has not begun to
  // slide.
  EXPECT_EQ(channel().note_period, before.period - 12 * 64);
  EXPECT_EQ(channel().porta_target, channel().note_period);
  EXPECT_EQ(voice().sample, sample);   // no new note
  // The three volumes tell the outcomes apart: 32 would mean no reset, 20 a reset from the second
  // instrument.
  EXPECT_EQ(channel().volume, 64);     // reset from the old instrument's sample
}

TEST_F(Replay, KeyOffWithInstrumentStaysReleased) {
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("off", 1));
  load();
  ticks(7);
  EXPECT_TRUE(channel().released);
  EXPECT_EQ(channel().volume_envelope_value, 0);  // no volume envelope: silent at once
}

TEST_F(Replay, NoteWithoutInstrumentAfterReleaseStaysReleased) {
  song.instruments[0].fadeout = 0x100;  // stored doubled: 512 per tick
  // A level envelope holds the volume after the key-off; without one the note falls silent at
  // once.
  song.instruments[0].volume_envelope = envelope({{0, 64}, {100, 64}});
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("off"));
  put(2, 0, xm_cell("D-4"));
  load();
  // Two rows of 6 ticks and the first tick of the third. The key-off acts on tick 7, so ticks 7 to
  // 13 each take 512 from the fade.
  ticks(13);
  EXPECT_TRUE(channel().released);
  EXPECT_EQ(channel().fadeout_volume, 65536 - 7 * 512);  // the fade went on across the new note
  EXPECT_EQ(channel().note_index, xm_note("D-4") - 1);
}

TEST_F(Replay, InstrumentOnlyRowResetsWithoutRestarting) {
  song.instruments[0] = xm_instrument(xm_sine_sample(4096, 100));  // a row plays about 1000 of its frames
  put(0, 0, xm_cell("C-4", 1, 0x20));  // volume 16
  put(1, 0, xm_cell("", 1));
  load();
  ticks(6);
  const Voice before = voice();
  ticks(1);
  EXPECT_EQ(channel().volume, 64);
  EXPECT_EQ(voice().final_volume, 128);
  EXPECT_EQ(&voice(), &voices[0]);  // no note start: no twin, the sample plays on
  EXPECT_EQ(voice().sample, before.sample);
  // This comparison needs the long sample: in a short loop the position could wrap and come out
  // lower although the voice was never restarted.
  EXPECT_GT(voice().position, before.position);
}

TEST_F(Replay, NotesWithoutASamplePlayTheEmptySample) {
  struct Case {
    const char* what;
    bool instruments;
    uint8_t slot;
  };
  const Case cases[] = {{"a module without instruments", false, 0},
                        {"a slot without a sample", true, 1},
                        {"a slot past the sixteen", true, 200}};
  for (const Case& c : cases) {
    song.instruments.clear();
    if (c.instruments) {
      song.instruments.push_back(xm_instrument(xm_sine_sample(32, 100)));
      // Every key gets the slot, so the note played reaches it whatever its pitch.
      song.instruments[0].sample_map.fill(c.slot);
    }
    put(0, 0, xm_cell("C-4", c.instruments ? 1 : 0));
    load();
    ticks(1);
    EXPECT_EQ(voice().sample, nullptr) << c.what;  // started, and idle at once
    EXPECT_EQ(voice().final_volume, 0) << c.what;
    // Without an instrument number in the cell no sample defaults are taken over, so volume and
    // panning are checked only where there is one.
    if (c.instruments) {
      EXPECT_EQ(channel().volume, 0) << c.what;  // the empty sample's defaults
      EXPECT_EQ(channel().panning, 0) << c.what;
    }
  }
}

TEST_F(Replay, NoteBelowTheFirstPlaysAsTheFirst) {
  song.instruments[0].samples[0].relative_note = -48;
  put(0, 0, xm_cell("C-2", 1));  // 25 - 48 - 1 < 0
  load();
  ticks(1);
  EXPECT_EQ(channel().real_note, 0);
  // Note 0 has the linear period 120 x 64 = 7680. Unclamped, note -24 would give 7680 + 24 x 64 =
  // 9216.
  EXPECT_EQ(channel().period, 7680);
}

}  // namespace
