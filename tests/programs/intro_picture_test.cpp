// The real program's picture: a presented frame captured through the
// stand-in holds, at places where they must show, what the drawing rules
// give for that frame with the committed artwork.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/posix/bitmap_file.h"
#include "tests/intro/picture_fixture.h"

namespace {

// The wave tables by their rule: a sine of i degrees with this value of pi,
// truncated toward zero.
int32_t fast_wave_at(int32_t i) { return static_cast<int32_t>(100 * std::sin(i * 3.14159265358 / 180) + 240); }
int32_t slow_wave_at(int32_t i) { return static_cast<int32_t>(320 * std::sin(i * 3.14159265358 / 360) - 90); }

// colour_cycle by its rule: six segments of 128 steps k, each channel off,
// at half (128), rising (k + 1) or falling (127 - k).
uint32_t cycle_colour(int32_t i) {
  const char* ramps[6] = {"0uh", "0hd", "uh0", "hd0", "h0u", "d0h"};  // red, green, blue
  const int32_t k = i % 128;
  uint32_t colour = 0;
  for (int32_t channel = 0; channel < 3; ++channel) {
    const char ramp = ramps[i / 128][channel];
    const int32_t value = ramp == 'h' ? 128 : ramp == 'u' ? k + 1 : ramp == 'd' ? 127 - k : 0;
    colour = colour << 8 | static_cast<uint32_t>(value);
  }
  return colour;
}

bool lit(uint32_t p) { return (p >> 16 & 0xFF) != 0 && (p >> 8 & 0xFF) != 0 && (p & 0xFF) != 0; }

TEST(WholeProgram, CapturedFrameShowsBarsCaptionLogoAndText) {
  constexpr int32_t n = 60;  // the captured pass, counted from 1
  const std::string capture = testing::TempDir() + "picture_capture.bmp";
  std::remove(capture.c_str());
  const std::string command = "QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO=null QUINTAVELL_TICKS=4242 "
                              "QUINTAVELL_CAPTURE=" + std::to_string(n) + ":" + capture +
                              " QUINTAVELL_ESCAPE_AFTER=" + std::to_string(n) + " '" QUINTAVELL_EXE "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  DecodedBitmap shown;
  ASSERT_TRUE(bitmap_file_load(capture.c_str(), &shown));
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);

  const std::string resources = std::string(QUINTAVELL_SOURCE_DIR) + "/resources/";
  DecodedBitmap logo, font, caption;
  ASSERT_TRUE(bitmap_file_load((resources + "logo.bmp").c_str(), &logo));
  ASSERT_TRUE(bitmap_file_load((resources + "font.bmp").c_str(), &font));
  ASSERT_TRUE(bitmap_file_load((resources + "caption.bmp").c_str(), &caption));
  ASSERT_EQ(logo.width, 252);
  ASSERT_EQ(font.width, 672);
  ASSERT_EQ(caption.width, 82);

  // Pass n draws with phases n - 1 steps on, wave index n after its advance
  // and the text n - 1 steps of 2 pixels to the left of 640.
  const int32_t top_phase = 6 * ((n - 1) % 129);
  const int32_t w = n % 720;
  const int32_t scroll = 640 - 2 * (n - 1);
  const int32_t y0 = fast_wave_at(w);

  for (const int32_t x : {0, 333, 639}) {
    EXPECT_EQ(shown.at(x, 50), cycle_colour((top_phase + x) % 768)) << "top bar at " << x;
    EXPECT_EQ(shown.at(x, 430), cycle_colour((768 - top_phase + x) % 768)) << "bottom bar at " << x;
  }
  for (const auto& [j, r] : {std::pair{0, 0}, {40, 5}, {81, 11}}) {
    EXPECT_EQ(shown.at(558 + j, 468 + r), caption.at(j, r)) << "caption at " << j << " " << r;
  }

  const int32_t lx = 100 - slow_wave_at(w), ly = fast_wave_at(w) - 48;
  int32_t logo_checked = 0;
  for (int32_t r = 0; r < 48; r += 7) {
    for (int32_t j = 0; j < 252; j += 3) {
      const uint32_t p = logo.at(j, r);
      if ((p & 0xFF00) == 0xFF00 || lx + j < 1 || lx + j > 639) continue;
      EXPECT_EQ(shown.at(lx + j, ly + r), p) << "logo at " << j << " " << r;
      ++logo_checked;
    }
  }
  EXPECT_GT(logo_checked, 0);

  // The first character, 'w' (glyph 22): a lit pixel, and a shadow where the
  // pixel to the lower right is not lit.
  int32_t glyph_checked = 0, shadow_checked = 0;
  for (int32_t r = 0; r < 15; ++r) {
    for (int32_t c = 0; c < 15; ++c) {
      if (!lit(font.at(22 * 16 + c, r))) continue;
      EXPECT_EQ(shown.at(scroll + c, y0 + r), cycle_colour((2 * y0 + 8 * r) % 768)) << "glyph at " << c << " " << r;
      ++glyph_checked;
      if (lit(font.at(22 * 16 + c + 1, r + 1))) continue;
      EXPECT_EQ(shown.at(scroll + c + 1, y0 + r + 1), 0x485868u) << "shadow at " << c + 1 << " " << r + 1;
      ++shadow_checked;
    }
  }
  EXPECT_GT(glyph_checked, 0);
  EXPECT_GT(shadow_checked, 0);
  std::remove(capture.c_str());
}

}  // namespace
