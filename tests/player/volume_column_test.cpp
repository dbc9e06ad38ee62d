// The volume column on the first and the later ticks of a row.
#include <gtest/gtest.h>

#include <vector>

#include "tests/player/replay_fixture.h"

namespace {

TEST_F(Replay, VolumeColumnSlideActsOnEveryTick) {
  song.speed = 3;
  put(0, 0, xm_cell("C-4", 1, 0x65));
  load();
  EXPECT_EQ(trace(3, volume), (Trace{59, 54, 49}));
}

// What acts on the row's first tick only, and the bytes that do nothing,
// over a whole row that starts at volume 32 and panning 128.
TEST_F(Replay, VolumeColumnFirstTickOnlyEntries) {
  struct Case {
    const char* what;
    uint8_t volume_byte;
    int volume, panning;
  };
  const Case cases[] = {
      {"0x50 sets the top volume", 0x50, 64, 128},
      {"0x51..0x5F do nothing", 0x55, 32, 128},
      {"fine slide down, once", 0x83, 29, 128},
      {"fine slide up, once", 0x92, 34, 128},
      {"vibrato speed alone moves nothing", 0xA7, 32, 128},
      {"set panning, 16 a step", 0xC4, 32, 64},
  };
  for (const Case& c : cases) {
    put(0, 0, xm_cell("C-4", 1, 0x30));
    put(1, 0, xm_cell("", 0, c.volume_byte));
    load();
    ticks(12);
    EXPECT_EQ(channel().volume, c.volume) << c.what;
    EXPECT_EQ(channel().panning, c.panning) << c.what;
  }
}

TEST_F(Replay, VolumeColumnTonePortamentoGlidesWithoutLatching) {
  put(0, 0, xm_cell("C-4", 1));
  put(1, 0, xm_cell("C-5", 0, 0xF3));
  load();
  ticks(6);
  ticks(1);
  EXPECT_EQ(channel().note_index, xm_note("C-4") - 1);
  EXPECT_EQ(channel().porta_speed, 48);
  EXPECT_EQ(channel().porta_target, 3840);
  EXPECT_EQ(channel().period, 4608);
  EXPECT_EQ(&voice(), &voices[0]);  // no new note
  EXPECT_EQ(trace(5, period), (Trace{4416, 4224, 4032, 3840, 3840}));
}

TEST_F(Replay, VolumeColumnPanningSlidesPastTheEdgeAndBack) {
  song.speed = 1;
  song.instruments[0].samples[0].panning = 250;
  put(0, 0, xm_cell("C-4", 1, 0xE8));
  put(1, 0, xm_cell("", 0, 0xD8));
  load();
  ticks(1);
  EXPECT_EQ(channel().panning, 258);
  EXPECT_EQ(voice().final_pan, 255);
  ticks(1);
  EXPECT_EQ(channel().panning, 250);
  EXPECT_EQ(voice().final_pan, 250);
}

}  // namespace
