// The scroll text: glyph mapping, colours, shadows, column bounds and the
// scroll cycle, over stand-in fonts.
#include <random>

#include "tests/intro/picture_fixture.h"

namespace {

// The tests write the text's top row into this entry of fast_wave and pass the same index to
// intro_draw_scroller.
constexpr int32_t w = 13;
constexpr uint32_t shadow = 0x485868;

// The colour depends on the text's top row and the row inside the glyph, not on the column. With
// y0 = 340, row 11 gives 680 + 88 = 768, which wraps to entry 0.
uint32_t glyph_colour(int32_t y0, int32_t r) { return colour_cycle[(2 * y0 + 8 * r) % 768]; }

class ScrollerTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    // The base fixture restores only the pictures, so the wave entry and the scroll position that
    // the tests overwrite are kept here and put back in TearDown.
    saved_wave_ = fast_wave[w];
    saved_scroll_ = scroll_x;
  }
  void TearDown() override {
    fast_wave[w] = saved_wave_;
    scroll_x = saved_scroll_;
    PictureFixture::TearDown();
  }

  // Every glyph wholly lit in white, except the empty glyph 41.
  void use_solid_font() {
    auto& pixels = use_pixels(font_picture, font_, 0xFFFFFF);
    // The font is one strip 672 pixels wide, 42 glyphs of 16 columns, so glyph 41 starts at column
    // 656 of each row. The colour written there has green 0, which makes it unlit.
    for (int32_t r = 0; r < 16; ++r) std::fill_n(pixels.begin() + r * 672 + 41 * 16, 16, 0xFF00EA);
  }

  std::vector<uint32_t> font_;

 private:
  int32_t saved_wave_ = 0, saved_scroll_ = 0;
};

// Characters without a glyph must give 41, the empty one. The cases include direct neighbours of
// the valid ranges ('`', '{', '/') and bytes from 0x80 up, which are negative where char is
// signed.
TEST(GlyphIndex, MapsLettersDigitsAndMarksAndNothingElse) {
  struct Case {
    char character;
    int32_t glyph;
  };
  const Case cases[] = {
      {'a', 0},   {'q', 16},  {'z', 25},  {':', 26},  {'-', 27},  {'.', 28},   {'*', 29},
      {'!', 30},  {'0', 31},  {'5', 36},  {'9', 40},  {' ', 41},  {',', 41},   {'A', 41},
      {'Z', 41},  {'`', 41},  {'{', 41},  {'/', 41},  {'\0', 41}, {'\x80', 41}, {'\xE1', 41},
      {'\xFF', 41},
  };
  for (const Case& c : cases) EXPECT_EQ(intro_glyph_index(c.character), c.glyph) << int(c.character);
}

// Where a pixel of the scroller's rows must stand after one draw.
enum class Expect { glyph, shadow, untouched };

// Each case draws once and checks one pixel. Character i starts at column scroll + 16 * i, so with
// scroll 100 the space at index 7 starts at 212, where the shadow of the e ending at 211 falls.
// With scroll -14 the first character ends at column 1, outside the drawn range, and the second
// starts at column 2.
TEST_F(ScrollerTest, SolidFontShowsGlyphsShadowsGapsAndBounds) {
  struct Case {
    const char* what;
    int32_t scroll, y0;
    int32_t x, r;  // Frame column, row y0 + r
    Expect expect;
  };
  // The text begins "welcome to quintavell!   a": characters 7, 10 and 22 .. 24 are spaces.
  const Case cases[] = {
      {"first frame shows nothing", 640, 240, 639, 0, Expect::untouched},
      {"first frame shows nothing", 640, 240, 638, 5, Expect::untouched},
      {"second frame: column 0 of w at 638", 638, 240, 638, 0, Expect::glyph},
      {"second frame: column 0 of w at 638", 638, 140, 638, 15, Expect::glyph},
      {"second frame: its shadow at 639", 638, 240, 639, 1, Expect::shadow},
      {"second frame: its shadow at 639", 638, 240, 639, 16, Expect::shadow},
      {"second frame: nothing above the shadow", 638, 240, 639, 0, Expect::untouched},
      {"second frame: nothing left of 638", 638, 240, 637, 3, Expect::untouched},
      {"column 639 takes no glyph pixel", 639, 240, 639, 4, Expect::untouched},
      {"nor a shadow from 639", 639, 240, 639, 5, Expect::untouched},
      {"columns 0 and 1 stay empty", -14, 240, 0, 3, Expect::untouched},
      {"columns 0 and 1 stay empty", -14, 240, 1, 3, Expect::untouched},
      {"columns 0 and 1 stay empty", -14, 240, 1, 16, Expect::untouched},
      {"column 2 is drawn", -14, 240, 2, 3, Expect::glyph},
      {"no shadow from column 1 onto 2", -14, 240, 2, 16, Expect::untouched},
      {"shadow from column 2 onto 3", -14, 240, 3, 16, Expect::shadow},
      {"a glyph covers its neighbour's shadow", 100, 240, 116, 7, Expect::glyph},
      {"below the glyphs only shadow", 100, 240, 116, 16, Expect::shadow},
      {"space: its column 0 holds the shadow of e", 100, 340, 212, 9, Expect::shadow},
      {"space: its column 0 holds no glyph", 100, 340, 212, 0, Expect::untouched},
      {"space: a gap", 100, 340, 213, 9, Expect::untouched},
      {"space: a gap", 100, 340, 227, 16, Expect::untouched},
      {"after the space: t", 100, 340, 228, 0, Expect::glyph},
      {"three spaces after !", -200, 200, 152 + 16, 4, Expect::untouched},
      {"gradient wraps at 768", 100, 340, 120, 11, Expect::glyph},
  };
  use_solid_font();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": scroll_x " << c.scroll << " x " << c.x << " r " << c.r);
    // A draw leaves its pixels in the Frame, so without this fill an untouched case could see
    // those of the case before.
    std::fill(std::begin(frame), std::end(frame), untouched);
    scroll_x = c.scroll;
    fast_wave[w] = c.y0;
    intro_draw_scroller(w);
    const uint32_t expected = c.expect == Expect::glyph    ? glyph_colour(c.y0, c.r)
                              : c.expect == Expect::shadow ? shadow
                                                           : untouched;
    EXPECT_EQ(frame_at(c.x, c.y0 + c.r), expected);
  }
}

// At 640 even the first character starts past column 638, the last one that takes a glyph pixel,
// so here the whole Frame is compared.
TEST_F(ScrollerTest, FirstFrameLeavesTheFrameAlone) {
  use_solid_font();
  scroll_x = 640;
  fast_wave[w] = 240;
  intro_draw_scroller(w);
  EXPECT_TRUE(std::all_of(std::begin(frame), std::end(frame), [](uint32_t p) { return p == untouched; }));
}

// The rule written out plainly: every character, column and row in order.
void draw_by_the_rule(std::vector<uint32_t>& out, const std::vector<uint32_t>& font, int32_t scroll, int32_t y0) {
  // The 308 characters span 4928 columns, so at scroll -4928 the last column of the text falls on
  // -1.
  for (int32_t i = 0; i < 308; ++i) {
    const int32_t g = intro_glyph_index(scroll_text[i]);
    for (int32_t c = 0; c < 16; ++c) {
      const int32_t x = scroll + 16 * i + c;
      for (int32_t r = 0; r < 16; ++r) {
        const uint32_t p = font[static_cast<size_t>(r * 672 + 16 * g + c)];
        // A pixel is lit only when red, green and blue are all non-zero; one zero channel is
        // enough to make it transparent.
        const bool lit = (p >> 16 & 0xFF) != 0 && (p >> 8 & 0xFF) != 0 && (p & 0xFF) != 0;
        // Stopping at 638 keeps the shadow, one column further right, at 639 and inside its row.
        if (!lit || x < 2 || x > 638) continue;
        // A shadow lands in the next column, which is visited later, so a lit pixel there
        // overwrites it. That is why glyphs cover their neighbours' shadows, and why columns must
        // run from left to right.
        out[static_cast<size_t>((y0 + r + 1) * 640 + x + 1)] = shadow;
        out[static_cast<size_t>((y0 + r) * 640 + x)] = glyph_colour(y0, r);
      }
    }
  }
}

TEST_F(ScrollerTest, RandomFontFollowsTheRuleAtEveryPlace) {
  // Lit pixels have three non-zero channels; the others one or more zero
  // channels, among them the font's own background and near misses.
  std::mt19937 random(77);
  const uint32_t unlit[] = {0xFF00EA, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x000001, 0x000000};
  auto& pixels = use_pixels(font_picture, font_, 0);
  for (uint32_t& p : pixels) {
    const uint32_t roll = random() % 10;
    // Rolls 0 to 3 give a grey from 1 to 255, sometimes with the lowest bit of green flipped; grey
    // 1 flipped is 0x010001, which is unlit. Rolls 4 to 9 reach each unlit entry once.
    p = roll < 4 ? 0x010101u * (1 + random() % 255) ^ (random() % 2 ? 0x000100u : 0u) : unlit[roll % 6];
  }
  // Most places sit near a bound: 624 and 623 put the second character at columns 640 and 639, and
  // -4912 and -4913 put the last one at 0 and -1. Odd places are tested although the cycle,
  // stepping by 2 from 640, never reaches them.
  for (const int32_t scroll : {640, 638, 637, 624, 623, 300, 3, 2, 1, 0, -1, -13, -14, -15, -16, -2000, -4912,
                               -4913, -4926, -4928}) {
    // Of these rows only 340 makes the gradient pass entry 767 within a glyph.
    for (const int32_t y0 : {140, 291, 340}) {
      SCOPED_TRACE(testing::Message() << "scroll_x " << scroll << " y0 " << y0);
      std::fill(std::begin(frame), std::end(frame), untouched);
      std::vector<uint32_t> expected(std::begin(frame), std::end(frame));
      // The expected picture starts as a copy of the refilled Frame, so the comparison also
      // catches pixels drawn where the rule draws none.
      draw_by_the_rule(expected, pixels, scroll, y0);
      scroll_x = scroll;
      fast_wave[w] = y0;
      intro_draw_scroller(w);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), std::begin(frame)));
    }
  }
}

TEST_F(ScrollerTest, ScrollCycleRunsFrom640To4930AndBack) {
  struct Case {
    int32_t before, after;
  };
  const Case cases[] = {{640, 638}, {0, -2}, {-4926, -4928}, {-4928, -4930}, {-4930, 640}};
  for (const Case& c : cases) {
    scroll_x = c.before;
    intro_advance_scroll();
    EXPECT_EQ(scroll_x, c.after) << c.before;
  }
  scroll_x = 640;
  // From 640 down to -4930 takes 5570 / 2 = 2785 steps, and none of them may show 640 again; the
  // next step, number 2786, closes the cycle.
  for (int32_t n = 1; n < 2786; ++n) {
    intro_advance_scroll();
    ASSERT_NE(scroll_x, 640) << n;
  }
  intro_advance_scroll();
  EXPECT_EQ(scroll_x, 640);
}

}  // namespace
