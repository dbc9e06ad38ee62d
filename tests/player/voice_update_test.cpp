// The hand-over to the voices: twin voices at note starts, final volume,
// panning law and panning envelope.
#include <gtest/gtest.h>

#include "player/voice_update.h"
#include "tests/player/replay_fixture.h"

using namespace player;

namespace {

// Checks how a channel's state becomes a voice's volume, panning, gains and frequency step. The
// two table tests call the formulas directly. The others put cells into the fixture's song, load
// it and advance ticks or frames before reading the voices. voice() follows the channel's current
// voice, which changes slot at note starts, so what it refers to depends on how many ticks have
// run.
TEST_F(Replay, FinalVolumeIsRoundedToNearestEven) {
  struct Case {
    int volume, envelope, fadeout, global, expected;
  };
  // The values fit 255 * volume/64 * envelope/64 * fadeout/65536 * global/128, so a global volume
  // of 64 halves the result.
  const Case cases[] = {
      {64, 64, 65536, 64, 128},  // 127.5, a tie, to the even 128
      {64, 64, 65536, 32, 64},   // 63.75
      {32, 64, 32768, 64, 32},   // 31.875
      {64, 64, 65536, 0, 0},
      {64, 64, 0, 64, 0},
      {1, 1, 1, 1, 0},
      {-5, 64, 65536, 64, 0},    // never below 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(voice_final_volume(c.volume, c.envelope, c.fadeout, c.global), c.expected)
        << c.volume << " " << c.envelope << " " << c.fadeout << " " << c.global;
}

TEST_F(Replay, PanningEnvelopeSwingIsQuantised) {
  struct Case {
    int panning, envelope, expected;
  };
  // The values fit panning + (envelope - 32) * ((128 - |panning - 128|) / 32), the inner division
  // truncated: 100 and 40 give 100 + 8 * 3 = 124, not 125. Near an edge that factor is 0, so 20
  // stays 20; 128 and 64 give 256, held to 255.
  const Case cases[] = {{128, 64, 255}, {128, 0, 0},   {128, 32, 128}, {100, 40, 124},
                        {20, 64, 20},   {250, 0, 250}, {258, 32, 255}, {-3, 32, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(voice_final_pan(c.panning, c.envelope), c.expected) << c.panning << " " << c.envelope;
}

TEST_F(Replay, GainsFollowTheLinearPanningLaw) {
  put(0, 0, xm_cell("C-4", 1, 0, xm_fx('G'), 0x20));
  load();
  ticks(1);
  EXPECT_EQ(voice().final_volume, 64);  // volume 64, envelope 64, no fade, global volume 32
  EXPECT_EQ(voice().final_pan, 128);
  // Integer division truncates both sides, to 32 right and 31 left, so the gains add up to 63
  // rather than 64.
  EXPECT_EQ(voice().target_gain_right, 64 * 128 / 255);
  EXPECT_EQ(voice().target_gain_left, 64 * 127 / 255);
}

TEST_F(Replay, PanningEnvelopeReachesTheSides) {
  const std::pair<uint16_t, int> cases[] = {{64, 255}, {0, 0}, {32, 128}};
  for (const auto& [value, expected] : cases) {
    // Two points of equal value keep the envelope flat.
    song.instruments[0].panning_envelope = envelope({{0, value}, {10, value}});
    put(0, 0, xm_cell("C-4", 1));
    load();
    ticks(1);
    EXPECT_EQ(voice().final_pan, expected) << value;
  }
}

TEST_F(Replay, NotesAlternateBetweenTwinVoices) {
  // At speed 1 each tick is a new row, so each ticks(1) below starts one note.
  song.speed = 1;
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("D-4", 1));
  put(2, 0, xm_cell("E-4", 1));
  load();
  ticks(1);
  EXPECT_EQ(&voice(), &voices[0]);
  const uint32_t first_step = voices[0].step_fraction;
  ticks(1);
  EXPECT_EQ(&voice(), &voices[32]);
  EXPECT_NE(voices[0].sample, nullptr);                       // the old note fades out
  EXPECT_EQ(voices[0].final_volume, 0);
  EXPECT_EQ(voices[0].target_gain_left, 0);
  EXPECT_EQ(voices[0].target_gain_right, 0);
  EXPECT_EQ(voices[0].step_fraction, first_step);            // at its own pitch
  EXPECT_EQ(voices[32].final_volume, 128);
  ticks(1);
  EXPECT_EQ(&voice(), &voices[0]);
  EXPECT_EQ(voices[0].final_volume, 128);
  EXPECT_EQ(voices[32].target_gain_left, 0);
  EXPECT_NE(voices[0].step_fraction, first_step);
}

TEST_F(Replay, NoteStartsFromSilence) {
  put(0, 0, xm_cell("C-4", 1));
  load();
  render_frames(1);
  EXPECT_EQ(voice().ramp_frames, 127);  // ramping up from gain 0 over 128 frames
  render_frames(127);
  EXPECT_EQ(voice().current_gain_right, voice().target_gain_right);
  EXPECT_EQ(voice().current_gain_left, voice().target_gain_left);
}

TEST_F(Replay, ChannelWithoutInstrumentStaysSilent) {
  put(0, 0, xm_cell("C-4"));
  load();
  ticks(1);
  EXPECT_NE(voice().sample, nullptr);
  EXPECT_EQ(voice().final_volume, 0);  // no instrument reset yet: envelope and fade-out are 0
}

TEST_F(Replay, FrequencyStepFollowsThePeriod) {
  put(0, 0, xm_cell("C-4", 1));
  load();
  ticks(1);
  EXPECT_EQ(voice().step_integer, 0u);
  // In units of 1/2^32: 8363 / 44100 * 2^32 is 814485521.46.
  EXPECT_EQ(voice().step_fraction, 814485521u);  // 8363 Hz / 44100
}

}  // namespace
