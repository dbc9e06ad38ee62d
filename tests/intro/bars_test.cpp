// The colour bars: the colours of a phase and the 129-value phase cycle.
#include "tests/intro/picture_fixture.h"

namespace {

class BarsTest : public PictureFixture {
 protected:
  void TearDown() override {
    bar_phase_top = 0;
    bar_phase_bottom = 768;
    PictureFixture::TearDown();
  }
};

TEST_F(BarsTest, RowsShowTheCycleFromTheirPhase) {
  struct Case {
    int32_t top, bottom;
  };
  const Case cases[] = {{0, 768}, {768, 0}, {600, 132}, {126, 762}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phases " << c.top << " " << c.bottom);
    bar_phase_top = c.top;
    bar_phase_bottom = c.bottom;
    intro_draw_bars();
    for (int32_t x = 0; x < 640; ++x) {
      ASSERT_EQ(frame_at(x, 50), colour_cycle[(c.top + x) % 768]) << x;
      ASSERT_EQ(frame_at(x, 430), colour_cycle[(c.bottom + x) % 768]) << x;
    }
    for (int32_t x = 0; x < 640; ++x) {  // nothing else
      ASSERT_EQ(frame_at(x, 49), untouched);
      ASSERT_EQ(frame_at(x, 51), untouched);
      ASSERT_EQ(frame_at(x, 429), untouched);
      ASSERT_EQ(frame_at(x, 431), untouched);
    }
  }
  // Phase 600 wraps inside the row: column 167 is entry 767, column 168 entry 0.
  bar_phase_top = 600;
  intro_draw_bars();
  EXPECT_EQ(frame_at(167, 50), 0x000080u);
  EXPECT_EQ(frame_at(168, 50), 0x000180u);
}

TEST_F(BarsTest, PhasesRunThrough129ValuesEachWay) {
  ASSERT_EQ(bar_phase_top, 0);
  ASSERT_EQ(bar_phase_bottom, 768);
  for (int32_t n = 1; n <= 2 * 129; ++n) {
    intro_advance_bars();
    const int32_t k = n % 129;  // steps into the cycle
    ASSERT_EQ(bar_phase_top, 6 * k) << n;
    ASSERT_EQ(bar_phase_bottom, 768 - 6 * k) << n;
  }
}

}  // namespace
