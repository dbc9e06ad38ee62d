// The starfield: set-up draws, projection, brightness, bounds, depth cycle.
#include <random>

#include "tests/intro/picture_fixture.h"

namespace {

constexpr int32_t w = 7;  // any wave index: the tests choose its wave values

class StarfieldTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    saved_fast_ = fast_wave[w];
    saved_slow_ = slow_wave[w];
    fast_wave[w] = 220;  // cx = 300
    slow_wave[w] = -1;   // cy = -1 / 2 + 250 = 250 (truncated toward zero, not 249)
    for (Star& star : stars) star = {20000, 20000, 100};  // far off to the lower right at every depth
  }
  void TearDown() override {
    fast_wave[w] = saved_fast_;
    slow_wave[w] = saved_slow_;
    PictureFixture::TearDown();
  }

 private:
  int32_t saved_fast_ = 0, saved_slow_ = 0;
};

uint32_t grey(int32_t b) { return static_cast<uint32_t>(b) * 0x010101u; }

// The only star drawn at (sx, sy), or none: the whole Frame is checked.
void expect_only_star(int32_t sx, int32_t sy, uint32_t colour, bool drawn) {
  for (int32_t y = 0; y < frame_height; ++y) {
    for (int32_t x = 0; x < frame_width; ++x) {
      const bool here = drawn && x == sx && y == sy;
      ASSERT_EQ(frame_at(x, y), here ? colour : untouched) << "x " << x << " y " << y;
    }
  }
}

TEST_F(StarfieldTest, ProjectsTruncatingTowardZeroInsideTheBand) {
  struct Case {
    int32_t x, y, z;
    int32_t sx, sy;  // x / z + 300, y / z + 250
    bool drawn;
  };
  const Case cases[] = {
      {-1, 0, 2, 300, 250, true},     // -1 / 2 is 0, not -1
      {-3, -5, 2, 299, 248, true},    // -1 and -2
      {7, 9, 4, 301, 252, true},
      {-600, 0, 2, 0, 250, false},    // column 0
      {-598, 0, 2, 1, 250, true},     // column 1
      {678, 0, 2, 639, 250, true},    // column 639
      {680, 0, 2, 640, 250, false},   // column 640
      {0, -398, 2, 300, 51, false},   // row 51
      {0, -396, 2, 300, 52, true},    // row 52
      {0, 356, 2, 300, 428, true},    // row 428
      {0, 358, 2, 300, 429, false},   // row 429
      {-19999, 20000, 127, 300 - 157, 250 + 157, true},
      {12700, -12700, 127, 400, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " z " << c.z);
    std::fill(std::begin(frame), std::end(frame), untouched);
    stars[500] = {c.x, c.y, c.z};
    intro_draw_stars(w);
    expect_only_star(c.sx, c.sy, grey(256 - 2 * c.z), c.drawn);
    EXPECT_EQ(stars[500].z, c.z - 1);
    stars[500] = {20000, 20000, 100};
  }
}

TEST_F(StarfieldTest, StarAtDepthOneStartsAgainAtDepth127) {
  stars[0] = {635, 1270, 1};
  intro_draw_stars(w);
  expect_only_star(300 + 5, 250 + 10, grey(2), true);  // depth 127: 256 - 254
  EXPECT_EQ(stars[0].z, 126);
}

TEST_F(StarfieldTest, LaterStarWinsWhereTwoMeet) {
  stars[10] = {20, 0, 2};    // column 310, grey 252
  stars[900] = {100, 0, 10}; // column 310, grey 236
  intro_draw_stars(w);
  expect_only_star(310, 250, grey(236), true);
}

// The rule written out plainly, for a whole field of random stars.
void draw_by_the_rule(std::vector<Star>& field, std::vector<uint32_t>& picture, int32_t cx, int32_t cy) {
  for (Star& s : field) {
    if (s.z < 2) s.z = 127;
    const int32_t sx = s.x / s.z + cx, sy = s.y / s.z + cy;
    const uint32_t b = static_cast<uint32_t>(256 - 2 * s.z);
    --s.z;
    if (sx >= 1 && sx <= 639 && sy >= 52 && sy <= 428) picture[static_cast<size_t>(sy * 640 + sx)] = b * 0x010101u;
  }
}

TEST_F(StarfieldTest, RandomFieldFollowsTheRuleAndReturnsAfter126Frames) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int32_t> coordinate(-19999, 20000), depth(1, 127);
  for (Star& star : stars) star = {coordinate(random), coordinate(random), depth(random)};
  // A few at the extremes of the divisions.
  stars[1] = {-19999, 20000, 2};
  stars[2] = {20000, -19999, 127};
  stars[3] = {-127, 127, 127};
  std::vector<Star> start(std::begin(stars), std::end(stars));
  std::vector<Star> field = start;
  std::vector<uint32_t> expected(std::begin(frame), std::end(frame));
  for (int32_t pass = 0; pass < 126; ++pass) {
    intro_draw_stars(w);
    draw_by_the_rule(field, expected, 300, 250);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), std::begin(frame))) << "pass " << pass;
  }
  // Back where it started: the next depth drawn is the same (a stored 1 means 127).
  const auto next_depth = [](int32_t z) { return z < 2 ? 127 : z; };
  for (size_t i = 0; i < start.size(); ++i) ASSERT_EQ(next_depth(stars[i].z), next_depth(start[i].z)) << "star " << i;
}

TEST(StarSetup, DrawsXThenYThenZFromTheGenerator) {
  const uint32_t saved = random_seed;
  random_seed = 12345;
  intro_setup_stars();
  // The generator's rule: seed = seed * 134775813 + 1, result = (seed * n) >> 32.
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<int32_t>((static_cast<uint64_t>(seed) * n) >> 32);
  };
  for (const Star& star : stars) {
    const int32_t x = 20000 - next(40000), y = 20000 - next(40000), z = next(126) + 1;
    ASSERT_EQ(star.x, x);
    ASSERT_EQ(star.y, y);
    ASSERT_EQ(star.z, z);
  }
  random_seed = saved;
}

}  // namespace
