// The committed artwork keeps the contract the effects rely on.
#include <fstream>
#include <set>

#include "platform/posix/bitmap_file.h"
#include "tests/intro/picture_fixture.h"

namespace {

const std::string resources = std::string(QUINTAVELL_SOURCE_DIR) + "/resources/";

// True only when all three channels are non-zero. The font's background 0xFF00EA has no green, so
// it counts as unlit; white counts as lit.
bool lit(uint32_t p) { return (p >> 16 & 0xFF) != 0 && (p >> 8 & 0xFF) != 0 && (p & 0xFF) != 0; }

TEST(Artwork, PicturesHaveTheirSizes) {
  struct Case {
    const char* file;
    int32_t width, height;
  };
  const Case cases[] = {{"logo.bmp", 252, 48}, {"font.bmp", 672, 16}, {"caption.bmp", 82, 12}};
  for (const Case& c : cases) {
    DecodedBitmap picture;
    // EXPECT, not ASSERT, so that one bad picture does not hide the results of those after it.
    EXPECT_TRUE(bitmap_file_load((resources + c.file).c_str(), &picture)) << c.file;
    EXPECT_EQ(picture.width, c.width) << c.file;
    EXPECT_EQ(picture.height, c.height) << c.file;
  }
}

TEST(Artwork, LogoLettersStandInTheKey) {
  DecodedBitmap logo;
  ASSERT_TRUE(bitmap_file_load((resources + "logo.bmp").c_str(), &logo));
  ASSERT_EQ(logo.width, 252);
  // Tests the green byte alone, so a near miss such as 0x10FF10 is caught by the assertion below
  // instead of passing for a letter.
  const auto keyed = [](uint32_t p) { return (p & 0xFF00) == 0xFF00; };
  // Both start outside the picture on the wrong side, so a logo without letters leaves 252 and -1
  // and fails the two checks at the end.
  int32_t first = 252, last = -1;
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 252; ++x) {
      const uint32_t p = logo.at(x, y);
      if (keyed(p)) {
        ASSERT_EQ(p, 0x00FF00u) << "a keyed pixel that is not the pure key at " << x << " " << y;
      } else {
        first = std::min(first, x);
        last = std::max(last, x);
      }
      const bool edge = x == 0 || y == 0 || x == 251 || y == 47;
      ASSERT_TRUE(!edge || keyed(p)) << "the letters touch the edge at " << x << " " << y;
    }
  }
  EXPECT_LT(first, 12);  // the lettering spans the logo
  EXPECT_GT(last, 240);
}

TEST(Artwork, FontGlyphsAreLitOrBackgroundOnly) {
  DecodedBitmap font;
  ASSERT_TRUE(bitmap_file_load((resources + "font.bmp").c_str(), &font));
  ASSERT_EQ(font.width, 672);
  std::set<std::vector<bool>> shapes;
  for (int32_t g = 0; g < 42; ++g) {
    std::vector<bool> shape;
    for (int32_t y = 0; y < 16; ++y) {
      // 42 glyphs of 16 columns lie side by side: glyph 41 takes columns 656 to 671.
      for (int32_t x = 16 * g; x < 16 * g + 16; ++x) {
        const uint32_t p = font.at(x, y);
        ASSERT_TRUE(p == 0xFF00EA || p == 0xFFFFFF) << "neither background nor white at " << x << " " << y;
        shape.push_back(lit(p));
      }
    }
    const bool empty = std::none_of(shape.begin(), shape.end(), [](bool b) { return b; });
    EXPECT_EQ(empty, g == 41) << "glyph " << g;
    // Equal shapes collapse into one entry, so a repeated glyph shows as a size below 42.
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 42u) << "two glyphs look the same";
}

TEST(Artwork, ScrollTextIs308MappedCharacters) {
  std::ifstream file(resources + "scroll.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(text.size(), 308u);
  EXPECT_EQ(text, std::string(scroll_text, 308)) << "the program carries another text";
  // 41 is the blank glyph, so a letter that maps to it would leave a gap in the text.
  for (char c : text) EXPECT_TRUE(intro_glyph_index(c) != 41 || c == ' ') << "unmapped character " << int(c);
}

}  // namespace
