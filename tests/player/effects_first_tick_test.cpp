// Effects on the first tick of a row: memories, fine slides, global
// settings, sample offset, envelope position and finetune.
#include <gtest/gtest.h>

#include "tests/player/replay_fixture.h"

namespace {

// Builds small songs cell by cell, runs them for a counted number of ticks and reads what the
// effects left in the channel, voice and module. Cells and instruments have to be in place before
// load, and a table of cases loads again for each row. A row lasts 6 ticks here, so ticks(6)
// completes one and a single tick more shows the first-tick work of the next.
TEST_F(Replay, FineVolumeSlidesShareOneSignedMemory) {
  struct Case {
    uint8_t first, second;  // parameters of E on rows 0 and 1
    int after_first, after_second;
  };
  // A slides up, B down, and a parameter of 0 repeats the memory with its sign. So A3 gives 32 + 3
  // = 35 and then 38, while B2 followed by A0 still goes down, from 30 to 28.
  const Case cases[] = {{0xA3, 0xA0, 35, 38}, {0xB2, 0xA0, 30, 28}, {0xB2, 0xB0, 30, 28}};
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0x30, xm_fx('E'), c.first));  // volume 32
    put(1, 0, xm_cell("", 0, 0, xm_fx('E'), c.second));
    load();
    ticks(6);
    EXPECT_EQ(channel().volume, c.after_first) << std::hex << int(c.first);
    ticks(6);
    EXPECT_EQ(channel().volume, c.after_second) << std::hex << int(c.first) << " then " << int(c.second);
  }
}

TEST_F(Replay, GlobalVolumeIsLimitedTo64) {
  // 0x50 is 80 and gets cut to 64; 0x40 is the limit itself.
  const std::pair<uint8_t, int> cases[] = {{0x50, 64}, {0x40, 64}, {0x20, 32}, {0x00, 0}};
  for (const auto& [param, expected] : cases) {
    put(0, 0, xm_cell("", 0, 0, xm_fx('G'), param));
    load();
    ticks(1);
    EXPECT_EQ(module.global_volume, expected) << std::hex << int(param);
  }
}

TEST_F(Replay, SampleOffsetStartsInsideTheSample) {
  song.instruments[0] = xm_instrument(xm_sine_sample(4096, 100));
  put(0, 0, xm_cell("C-4", 1, 0, 9, 0x08));  // 8 x 256 frames
  load();
  ticks(1);
  // The voice has already played for one tick when it is read, so the position is a range and not
  // exactly 2048.
  EXPECT_GE(voice().position, 2048u);
  EXPECT_LT(voice().position, 2048u + 882u);
}

TEST_F(Replay, SampleOffsetPastTheLoopEndStartsNoNote) {
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("C-4", 1, 0, 9, 0x01));  // 256 frames, past the 32-frame loop
  load();
  ticks(6);
  ticks(1);
  EXPECT_EQ(channel().update_flags & update_trigger, 0);
  // The offset is remembered even though the note was refused.
  EXPECT_EQ(channel().offset_memory, 256u);
  // The playing note fades out on its voice; the channel's new note, starting
  // past its end, is silent.
  EXPECT_EQ(&voice(), &voices[32]);
  EXPECT_EQ(voice().sample, nullptr);
  EXPECT_NE(voices[0].sample, nullptr);
  EXPECT_EQ(voices[0].target_gain_left, 0);
  EXPECT_EQ(voices[0].target_gain_right, 0);
}

TEST_F(Replay, WaitingOffsetNeverStartsPastAShorterSample) {
  song.instruments = {xm_instrument(xm_sine_sample(4096, 100)), xm_instrument(xm_sine_sample(32, 100))};
  put(0, 0, xm_cell("C-4", 1));
  // Without a note the offset does not move the playing voice; it is kept as the voice's
  // start_offset.
  put(1, 0, xm_cell("", 0, 0, 9, 0x08));  // 2048 frames wait in the voice
  put(2, 0, xm_cell("C-4", 2));
  load();
  ticks(12);
  EXPECT_EQ(voices[0].start_offset, 2048u);
  // The new note goes to the channel's other voice with a sample of 32 frames, where the waiting
  // 2048 would lie far past the end.
  ticks(1);
  ASSERT_EQ(&voice(), &voices[32]);
  EXPECT_LT(voice().position, 32u);
  EXPECT_EQ(voice().sample->length, 32u);
}

TEST_F(Replay, EnvelopePosition) {
  struct Case {
    uint8_t param;
    int value, point;
    bool done;
  };
  // Points (0,64) (10,32) (20,16).
  const Case cases[] = {{5, 48, 1, false}, {10, 32, 1, false}, {15, 24, 2, false}, {20, 16, 2, false},
                        {0x30, 16, 0, true}};
  for (const Case& c : cases) {
    song.instruments[0].volume_envelope = envelope({{0, 64}, {10, 32}, {20, 16}});
    put(0, 0, xm_cell("C-4", 1, 0, xm_fx('L'), c.param));
    load();
    ticks(1);
    EXPECT_EQ(channel().volume_envelope_value, c.value) << int(c.param);
    EXPECT_EQ(channel().volume_envelope_done, c.done) << int(c.param);
    if (!c.done) {
      EXPECT_EQ(channel().volume_envelope_point, c.point) << int(c.param);
    }
    ticks(30);
    EXPECT_EQ(channel().volume_envelope_value, 16) << int(c.param);  // the last point, then held
  }
}

TEST_F(Replay, SetFinetuneCountsFromTheNextNote) {
  song.instruments[0].samples[0].finetune = 64;  // 32 period units lower
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('E'), 0x50));
  put(1, 0, xm_cell("C-4"));
  load();
  ticks(1);
  // The note beside the effect still uses the sample's own finetune; the next note, which names no
  // instrument, gets the new one.
  EXPECT_EQ(channel().period, 4608 - 32);
  ticks(6);
  EXPECT_EQ(channel().period, 4608);
}

TEST_F(Replay, SetFinetuneLeavesTheEmptySampleAlone) {
  song.instruments[0].sample_map.fill(1);  // slot 1 holds no sample
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('E'), 0x57));
  load();
  ticks(6);
  // The note has no sample of its own behind it, so the finetune must not end up in empty_sample.
  EXPECT_EQ(empty_sample.finetune, 0);
}

TEST_F(Replay, PanningSlideWithoutParameterKeepsMemoryAndPanning) {
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('P'), 0x20));
  put(1, 0, xm_cell("", 0, 0, xm_fx('P'), 0x00));
  load();
  ticks(6);
  // The slide skips the first tick of a row, so 6 ticks move the panning 5 times by 2. The second
  // row repeats this from memory, for 148 in the end.
  EXPECT_EQ(channel().panning, 128 + 5 * 2);
  ticks(1);
  EXPECT_EQ(channel().panning_slide_memory, 0x20);
  EXPECT_EQ(channel().update_flags & update_panning, 0);
  ticks(5);
  EXPECT_EQ(channel().panning, 128 + 10 * 2);
}

TEST_F(Replay, ExtraFineAndFinePortamentoActOnceOnTheFirstTick) {
  struct Case {
    uint8_t effect, param;
    int period;
  };
  // Extra fine steps count single period units, fine ones four: 3 gives 3 or 12. X with 3 in its
  // high digit changes nothing. Reading after a whole row shows that the step was not repeated.
  const Case cases[] = {{xm_fx('X'), 0x13, 4608 - 3}, {xm_fx('X'), 0x24, 4608 + 4}, {xm_fx('X'), 0x35, 4608},
                        {xm_fx('E'), 0x13, 4608 - 12}, {xm_fx('E'), 0x22, 4608 + 8}};
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0, c.effect, c.param));
    load();
    ticks(6);
    EXPECT_EQ(channel().period, c.period) << int(c.effect) << " " << std::hex << int(c.param);
  }
}

}  // namespace
