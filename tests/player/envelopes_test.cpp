// Envelopes, fade-out and auto-vibrato as the channel sees them tick by tick.
#include <gtest/gtest.h>

#include <vector>

#include "player/envelopes.h"
#include "tests/player/replay_fixture.h"

using namespace player;

namespace {

// Checks the volume envelope, the fade-out and the auto-vibrato by their effect on a playing
// channel. The tests that play shape instrument 0 of the song first and call load afterwards, then
// step the ticks and compare the channel's fields. Envelope points are pairs of tick and value,
// and auto-vibrato shows in the period offset.
int envelope_value(const Channel& c) { return c.volume_envelope_value; }

TEST_F(Replay, VolumeEnvelopeFollowsItsLine) {
  song.instruments[0].volume_envelope = envelope({{0, 64}, {10, 0}});
  put(0, 0, xm_cell("C-4", 1));
  load();
  EXPECT_EQ(trace(12, envelope_value), (Trace{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0}));
  // The slope is in 1/65536 units: -64 x 65536 / 10 = -419430.4, cut toward zero. The cut keeps
  // tick 5 just above 32, so it reads 32 and not 31.
  EXPECT_EQ(channel().volume_envelope_slope, -419430);
  EXPECT_TRUE(channel().volume_envelope_done);
}

TEST_F(Replay, SustainHoldsUntilKeyOff) {
  song.instruments[0].volume_envelope = envelope({{0, 64}, {10, 0}});
  song.instruments[0].volume_envelope.sustain_on = true;  // at point 0
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("off"));
  load();
  // Key-off comes on the seventh tick, which still reads the held 64; the line starts to fall on
  // the tick after.
  EXPECT_EQ(trace(9, envelope_value), (Trace{64, 64, 64, 64, 64, 64, 64, 57, 51}));
}

TEST_F(Replay, LoopJumpsBackToItsStart) {
  XmEnvelope& shape = song.instruments[0].volume_envelope;
  shape = envelope({{0, 64}, {4, 32}, {8, 0}});
  shape.loop_on = true;
  shape.loop_start = 1;
  shape.loop_end = 2;
  put(0, 0, xm_cell("C-4", 1));
  load();
  // The end point's own value, 0, is never seen: on tick 8 the envelope is already back at point 1
  // with 32, so the loop is four ticks long.
  EXPECT_EQ(trace(14, envelope_value), (Trace{64, 56, 48, 40, 32, 24, 16, 8, 32, 24, 16, 8, 32, 24}));
}

TEST_F(Replay, SustainAtTheLoopEndLoops) {
  XmEnvelope& shape = song.instruments[0].volume_envelope;
  shape = envelope({{0, 64}, {4, 32}, {8, 0}});
  shape.sustain_on = shape.loop_on = true;
  // Sustain sits on the loop's end point. If it held there the trace would stick at that point;
  // the loop has to win even while the key is down.
  shape.sustain = 2;
  shape.loop_start = 1;
  shape.loop_end = 2;
  put(0, 0, xm_cell("C-4", 1));
  load();
  EXPECT_EQ(trace(10, envelope_value), (Trace{64, 56, 48, 40, 32, 24, 16, 8, 32, 24}));
}

TEST_F(Replay, PointIndicesPastTheCountAreNeverFollowed) {
  struct Case {
    const char* what;
    bool sustain_on;
    uint8_t sustain;
    bool loop_on;
    uint8_t loop_start, loop_end;
    bool loops;  // else the envelope ends on its last point, 0
  };
  const Case cases[] = {
      {"sustain past the count is ignored", true, 5, false, 0, 0, false},
      {"a loop starting past the count is ignored", false, 0, true, 7, 1, false},
      {"a loop ending past the count never loops", false, 0, true, 0, 9, false},
      {"all three past the count", true, 200, true, 200, 200, false},
      {"a loop start after its end runs on to the last point", false, 0, true, 2, 1, false},
      {"a valid loop runs for ever", false, 0, true, 0, 1, true},
  };
  for (const Case& c : cases) {
    XmEnvelope& shape = song.instruments[0].volume_envelope;
    shape = envelope({{0, 64}, {4, 32}, {8, 0}});
    shape.sustain_on = c.sustain_on;
    shape.sustain = c.sustain;
    shape.loop_on = c.loop_on;
    shape.loop_start = c.loop_start;
    shape.loop_end = c.loop_end;
    put(0, 0, xm_cell("C-4", 1));
    load();
    // The shape is only eight ticks long, so 40 ticks give a wrong index ample time to be
    // followed.
    for (int i = 0; i < 40; ++i) {
      ticks(1);
      // Three points exist, so 3 or more would index past them. ASSERT ends the test at the first
      // such tick.
      ASSERT_LT(channel().volume_envelope_point, 3) << c.what << ", tick " << i;
    }
    EXPECT_EQ(channel().volume_envelope_done, !c.loops) << c.what;
    if (!c.loops) {
      EXPECT_EQ(channel().volume_envelope_value, 0) << c.what;
    }
  }
}

TEST_F(Replay, FadeOutAfterKeyOff) {
  // A flat envelope at 64, so the final volume of 0 can come only from the fade.
  song.instruments[0].volume_envelope = envelope({{0, 64}, {100, 64}});
  song.instruments[0].fadeout = 0x4000;  // 32768 per tick
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("off"));
  load();
  ticks(6);
  // The fade already acts on the key-off tick: it starts from 65536, loses twice 0x4000 each tick
  // and stays at 0.
  EXPECT_EQ(trace(3, [](const Channel& c) { return c.fadeout_volume; }), (Trace{32768, 0, 0}));
  EXPECT_EQ(voice().final_volume, 0);
}

TEST_F(Replay, AutoVibrato) {
  struct Case {
    const char* what;
    uint8_t type, sweep, depth, rate;
    Trace offsets;
  };
  // The offset is wave x depth / 64, and a rate of 64 moves a quarter of the 256 positions per
  // tick. The falling ramp at depth 64 thus shows positions 0, 64, 128, 192 and 0. Rate 0 in the
  // sweep case holds the square at its positive half, so only the growth shows: 8 x 1 / 4 = 2,
  // then 4, 6, 8.
  const Case cases[] = {
      {"square: + for phases 0..127, - for 128..255", 1, 0, 8, 64, {8, 8, -8, -8, 8}},
      {"sweep 4 grows over four ticks", 1, 4, 8, 0, {0, 2, 4, 6, 8, 8}},
      {"sine", 0, 0, 16, 64, {0, 16, 0, -16, 0}},
      {"falling ramp", 2, 0, 64, 64, {0, -32, 64, 32, 0}},
      {"rising ramp", 3, 0, 64, 64, {0, 32, 64, -32, 0}},
  };
  for (const Case& c : cases) {
    XmInstrument& instrument = song.instruments[0];
    instrument.vibrato_type = c.type;
    instrument.vibrato_sweep = c.sweep;
    instrument.vibrato_depth = c.depth;
    instrument.vibrato_rate = c.rate;
    put(0, 0, xm_cell("C-4", 1));
    load();
    EXPECT_EQ(trace(static_cast<int>(c.offsets.size()), period_offset), c.offsets) << c.what;
  }
}

TEST_F(Replay, AutoVibratoWaveEnds) {
  struct Case {
    uint8_t type;
    int position, value;
  };
  // Halves round down: the falling ramp at 127 is -63.5, so -64, and the rising ramp at 255 is
  // -0.5, so -1. The ramps jump between 127 and 128 when falling, between 128 and 129 when rising.
  // Type 9 gives the rising ramp's value at 129.
  const Case cases[] = {{2, 0, 0},  {2, 127, -64}, {2, 128, 64},  {2, 255, 0},  {3, 0, 0},    {3, 128, 64},
                        {3, 129, -64}, {3, 255, -1}, {9, 129, -64}, {1, 127, 64}, {1, 128, -64}, {0, 64, 64}};
  for (const Case& c : cases)
    EXPECT_EQ(autovibrato_wave(c.type, c.position), c.value) << int(c.type) << " at " << c.position;
}

}  // namespace
