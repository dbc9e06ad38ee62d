// Effects on the later ticks of a row: traces of one channel field over the
// ticks of a row.
#include <gtest/gtest.h>

#include <vector>

#include "tests/player/replay_fixture.h"

namespace {

// Plays short songs through the replay engine and checks what the ticks after a row's first do to
// a channel. The tests that play write cells with put (row, channel, cell), build the song with
// load, then step it with ticks, or with trace, which notes one field after each tick. A row lasts
// six ticks, so ticks(7) ends on the first tick of row 1. Case tables that play call put and load
// again for each case, so nothing carries over from the case before.
int volume_offset(const Channel& c) { return c.volume_offset; }
// A retrigger moves channel 0 between voices 0 and 32, so a change of index shows that the note
// fired again.
int voice_index(const Channel& c) { return static_cast<int>(c.voice->index); }

TEST_F(Replay, ArpeggioStepsThroughItsThreeNotes) {
  put(0, 0, xm_cell("C-4", 1, 0, 0, 0x47));
  load();
  // A semitone is 64 period units: 4 x 64 = 256 and 7 x 64 = 448.
  EXPECT_EQ(trace(6, period_offset), (Trace{0, 256, 448, 0, 256, 448}));
}

TEST_F(Replay, ArpeggioBaseNoteOverridesTheColumnVibrato) {
  put(0, 0, xm_cell("C-4", 1, 0xA4));                 // vibrato speed 4
  put(1, 0, xm_cell("", 0, 0xBF, 0, 0x47));          // column vibrato depth 15, then arpeggio
  load();
  ticks(7);
  // The third value falls on tick 3, the arpeggio's base note: it must be 0 although the column
  // vibrato runs on that tick too.
  EXPECT_EQ(trace(5, period_offset), (Trace{256, 448, 0, 256, 448}));
}

TEST_F(Replay, PortamentoUpStopsAt56AndDownHasNoLimit) {
  put(0, 0, xm_cell("C-4", 1, 0, 1, 0x40));
  put(0, 1, xm_cell("C-4", 1, 0, 2, 0xFF));
  load();
  ticks(1);
  // Set after tick 0, because the row's note writes the period there. The slide takes 4 x 0x40 =
  // 256 a tick: 300 - 256 = 44, which is held at 56.
  channel(0).period = 300;
  EXPECT_EQ(trace(2, period, 0), (Trace{56, 56}));
  EXPECT_EQ(channel(1).period, 4608 + 2 * 1020);
}

TEST_F(Replay, SlidesKeepThePeriodFromOverflowing) {
  struct Case {
    uint8_t effect, param;
    int start, end;
  };
  constexpr int reach = 1 << 24;
  // The starts lie within one step of the limit, so the slide has to be cut. Effect 2 adds 4 x 255
  // = 1020 on its first sliding tick and must then stay at the limit for the rest of the row.
  const Case cases[] = {{2, 0xFF, reach - 100, reach},
                        {xm_fx('E'), 0x2F, reach - 1, reach},
                        {xm_fx('E'), 0x1F, -reach + 1, -reach},
                        {xm_fx('X'), 0x1F, -reach + 1, -reach}};
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1));
    put(1, 0, xm_cell("", 0, 0, c.effect, c.param));
    load();
    ticks(6);
    // Row 1 carries no note, so this value survives until the slide reads it.
    channel().period = c.start;
    ticks(6);
    EXPECT_EQ(channel().period, c.end) << int(c.effect) << " " << std::hex << int(c.param);
  }
}

TEST_F(Replay, TonePortamentoStopsOnItsTarget) {
  put(0, 0, xm_cell("C-4", 1, 0, 3, 0x08));
  load();
  ticks(1);
  channel().period = 1000;
  channel().porta_target = 1010;
  // The first step would pass the target, only 10 away; it lands on it, and the second tick must
  // not move on.
  EXPECT_EQ(trace(2, period), (Trace{1010, 1010}));
}

TEST_F(Replay, MultiRetrigger) {
  struct Case {
    const char* what;
    uint8_t param;
    Trace voices, volumes;
  };
  // The low digit is the interval in ticks, the high digit picks the volume change. 0x72 fires on
  // ticks 2 and 4: voice 0, 32, 0 and volume 64, 32, 16.
  const Case cases[] = {
      {"x 0 retriggers on tick 3, volume unchanged", 0x03, {0, 0, 0, 32, 32, 32}, {64, 64, 64, 64, 64, 64}},
      {"x 1 lowers the volume only where it fires", 0x13, {0, 0, 0, 32, 32, 32}, {64, 64, 64, 63, 63, 63}},
      {"x 7 halves it every second tick", 0x72, {0, 0, 32, 32, 0, 0}, {64, 64, 32, 32, 16, 16}},
  };
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0, xm_fx('R'), c.param));
    load();
    Trace voices_seen, volumes_seen;
    for (int i = 0; i < 6; ++i) {
      ticks(1);
      voices_seen.push_back(voice_index(channel()));
      volumes_seen.push_back(channel().volume);
    }
    EXPECT_EQ(voices_seen, c.voices) << c.what;
    EXPECT_EQ(volumes_seen, c.volumes) << c.what;
  }
}

TEST_F(Replay, MultiRetriggerMemories) {
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('R'), 0x18));
  put(1, 0, xm_cell("", 0, 0, xm_fx('R'), 0x00));
  put(2, 0, xm_cell("", 0, 0, xm_fx('R'), 0x03));
  load();
  // Ends on tick 0 of row 1, whose 00 leaves both memories alone. Six ticks later row 2 has read
  // 03, which stores its zero volume digit as well as the 3.
  ticks(7);
  EXPECT_EQ(channel().retrig_volume_memory, 1);
  EXPECT_EQ(channel().retrig_interval_memory, 8);
  ticks(6);
  EXPECT_EQ(channel().retrig_volume_memory, 0);
  EXPECT_EQ(channel().retrig_interval_memory, 3);
}

TEST_F(Replay, RetrigVolumeTable) {
  const int v = 40;
  // The table does not limit its results: entry 15 doubles 40 to 80. Entry 6 takes two thirds,
  // 26.67 cut to 26.
  const int expected[16] = {40, 39, 38, 36, 32, 24, 26, 20, 40, 41, 42, 44, 48, 56, 60, 80};
  for (int x = 0; x < 16; ++x) EXPECT_EQ(retrig_volume_table[x](v), expected[x]) << x;
  // Only negative input tells the roundings apart: -1.5 becomes -2 here, -2.67 becomes -2 in entry
  // 6, and -4.5 becomes -5 in entry 14.
  EXPECT_EQ(retrig_volume_table[7](-3), -2);   // floor
  EXPECT_EQ(retrig_volume_table[6](-4), -2);   // truncated
  EXPECT_EQ(retrig_volume_table[14](-3), -5);  // floor
}

TEST_F(Replay, TremorSoundsThreeTicksThenRestsTwo) {
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('T'), 0x21));
  put(1, 0, xm_cell("", 0, 0, xm_fx('T'), 0x00));
  load();
  // The digits 2 and 1 mean 2 + 1 ticks of sound and 1 + 1 of rest. The cycle of five runs on
  // across the row border, and 00 reuses the stored digits.
  EXPECT_EQ(trace(12, volume_offset), (Trace{0, 0, 0, -64, -64, 0, 0, 0, -64, -64, 0, 0}));
}

TEST_F(Replay, TremorAndTremoloWorkOnTheLimitedVolume) {
  put(0, 0, xm_cell("C-4", 1, 0x7F, xm_fx('T'), 0x00));  // the column lifts the volume to 79 first
  put(1, 0, xm_cell("", 0, 0x7F, 7, 0x4F));
  load();
  ticks(5);
  ticks(1);
  // Tremor cancels the limited volume of 64, not the 79 in the channel, which would give -79.
  EXPECT_EQ(channel().volume_offset, -64);
  ticks(1);
  ticks(1);  // tremolo at phase 0 on a volume of 64 + 15
  // A headroom taken from the unlimited volume, 64 - 79, would pull this to -15.
  EXPECT_EQ(channel().volume_offset, 0);
  EXPECT_EQ(voice().final_volume, 128);
}

TEST_F(Replay, TremoloOffsetStaysInTheVolumeWhenItEnds) {
  put(0, 0, xm_cell("C-4", 1, 0x30, 7, 0x44));  // volume 32; the last tick is at phase 16, offset 16
  put(1, 0, xm_cell("", 0, 0, 0, 0));
  load();
  ticks(6);
  const int last = channel().volume_offset;
  // Without this check a tremolo that did nothing would pass the next one.
  EXPECT_NE(last, 0);
  ticks(1);
  EXPECT_EQ(channel().volume, 32 + last);
}

TEST_F(Replay, NoteDelay) {
  struct Case {
    uint8_t param;
    int starts_on;  // -1: never
  };
  const Case cases[] = {{0xD3, 3}, {0xD0, -1}, {0xD5, 5}};
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0x30, xm_fx('E'), c.param));
    // The fresh load also clears the voice's sample; the check for a null sample before the start
    // depends on it.
    load();
    for (int tick = 0; tick < 6; ++tick) {
      ticks(1);
      const bool started = c.starts_on >= 0 && tick >= c.starts_on;
      EXPECT_EQ(voice().sample != nullptr, started) << std::hex << int(c.param) << " tick " << tick;
      if (started) {
        EXPECT_EQ(channel().volume, 32) << "the column's volume after the reset";
      }
    }
  }
}

TEST_F(Replay, NoteCut) {
  // A cut on tick 0 does nothing; a cut on tick 2 silences that tick and the rest of the row.
  const std::pair<uint8_t, Trace> cases[] = {{0xC0, {64, 64, 64, 64, 64, 64}}, {0xC2, {64, 64, 0, 0, 0, 0}}};
  for (const auto& [param, expected] : cases) {
    put(0, 0, xm_cell("C-4", 1, 0, xm_fx('E'), param));
    load();
    EXPECT_EQ(trace(6, volume), expected) << std::hex << int(param);
  }
}

TEST_F(Replay, GlobalVolumeSlideStopsAtZero) {
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('H'), 0x0F));
  load();
  Trace global;
  for (int i = 0; i < 6; ++i) {
    ticks(1);
    global.push_back(module.global_volume);
  }
  // Tick 0 does not slide. Then 15 goes each tick, and the last step, 4 - 15, stops at 0.
  EXPECT_EQ(global, (Trace{64, 49, 34, 19, 4, 0}));
}

TEST_F(Replay, VibratoWaveforms) {
  // Magnitudes at phases 0, 8, 16, -16, -1 for the sine, the ramp and the square.
  const int phases[] = {0, 8, 16, -16, -1};
  // The functions give magnitudes without a sign. The ramp is 8 x phase going up, and 8 x |phase|
  // - 1 for negative phases: 127 at -16, 7 at -1.
  const Trace sine = {0, 181, 256, 256, 25}, ramp = {0, 64, 128, 127, 7}, square = {255, 255, 255, 255, 255};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(wave_sine(phases[i]), sine[i]) << phases[i];
    EXPECT_EQ(wave_ramp(phases[i]), ramp[i]) << phases[i];
    EXPECT_EQ(wave_square(phases[i]), square[i]) << phases[i];
  }
  // These are 256 x sin(pi x p / 32), rounded: p = 8 gives 181.
  const Trace quarter = {0, 25, 50, 74, 98, 121, 142, 162, 181, 198, 213, 226, 237, 245, 251, 255, 256};
  for (int p = 0; p <= 16; ++p) EXPECT_EQ(wave_sine(p), quarter[p]) << p;
}

TEST_F(Replay, VibratoOffsetsFollowTheWaveform) {
  struct Case {
    const char* what;
    uint8_t control;  // E4y
    // Magnitude x depth / 128, cut to a whole number, times 4; negative for phases from 0 up,
    // positive below 0. The ramp at phase 24 gives 192 x 15 / 128 = 22, so -88.
    Trace offsets;
  };
  // Speed 8, depth 15: phases 0, 0, 8, 16, 24, -32; the first tick computes without advancing.
  const Case cases[] = {
      {"sine", 0x40, {0, 0, -84, -120, -84, 0}},
      {"ramp", 0x41, {0, 0, -28, -60, -88, 116}},
      {"square", 0x42, {-116, -116, -116, -116, -116, 116}},
  };
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0, xm_fx('E'), c.control));
    put(1, 0, xm_cell("", 0, 0, 4, 0x8F));
    load();
    ticks(6);
    EXPECT_EQ(trace(6, period_offset), c.offsets) << c.what;
  }
}

TEST_F(Replay, WaveControlFourAndAboveKeepsThePhaseAcrossNotes) {
  struct Case {
    uint8_t control, effect;  // E4y or E7y on row 0; vibrato or tremolo on row 1
    bool tremolo;
    int phase;                // after the instrument reset of row 2
  };
  const Case cases[] = {{0x40, 4, false, 0}, {0x44, 4, false, -24}, {0x70, 7, true, 0}, {0x74, 7, true, -24}};
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0, xm_fx('E'), c.control));
    put(1, 0, xm_cell("", 0, 0, c.effect, 0x8F));  // five steps of 8: 0 -> -24
    put(2, 0, xm_cell("C-4", 1));
    load();
    // Two full rows and tick 0 of row 2, where the instrument resets the phase or leaves it. Five
    // steps make 40, which wraps to 40 - 64 = -24.
    ticks(13);
    EXPECT_EQ(c.tremolo ? channel().tremolo_position : channel().vibrato_position, c.phase) << std::hex << int(c.control);
  }
}

// Phase 4 gives 98 x 15 / 64 = 22 and phase 8 gives 42; phase 12 would give 55 and is held to the
// headroom of 48.
TEST_F(Replay, TremoloSwingsWithinTheVolumeRange) {
  put(0, 0, xm_cell("C-4", 1, 0x20, 7, 0x4F));  // volume 16; speed 4, depth 15
  load();
  // Phases 0, 4, 8, 12, 16 on ticks 1..5: depth x magnitude / 64, at most 64 - 16.
  EXPECT_EQ(trace(6, volume_offset), (Trace{0, 0, 22, 42, 48, 48}));
}

}  // namespace
