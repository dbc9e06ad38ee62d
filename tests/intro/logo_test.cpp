// The caption and the logo: placement, the green key, the column clipping.
#include "tests/intro/picture_fixture.h"

namespace {

constexpr int32_t w = 11;

class LogoTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    saved_fast_ = fast_wave[w];
    saved_slow_ = slow_wave[w];
    // Every logo pixel its own colour, green 0 .. 254; pixels on a diagonal
    // pattern keyed with green 255 and whatever red and blue.
    auto& pixels = use_pixels(logo_picture, logo_, 0);
    for (int32_t r = 0; r < 48; ++r) {
      for (int32_t j = 0; j < 252; ++j) {
        const bool keyed = (j + 2 * r) % 5 == 0;
        pixels[static_cast<size_t>(r * 252 + j)] =
            keyed ? static_cast<uint32_t>(j % 256) << 16 | 0xFF00u | static_cast<uint32_t>(r) : logo_colour(j, r);
      }
    }
  }
  void TearDown() override {
    fast_wave[w] = saved_fast_;
    slow_wave[w] = saved_slow_;
    PictureFixture::TearDown();
  }

  static uint32_t logo_colour(int32_t j, int32_t r) {
    return static_cast<uint32_t>(j) << 16 | static_cast<uint32_t>((5 * r + j) % 255) << 8 | static_cast<uint32_t>(j % 7);
  }
  static bool keyed(int32_t j, int32_t r) { return (j + 2 * r) % 5 == 0; }

  std::vector<uint32_t> logo_, caption_;

 private:
  int32_t saved_fast_ = 0, saved_slow_ = 0;
};

TEST_F(LogoTest, DrawsOpaquePixelsOfTheColumnsOnScreen) {
  struct Case {
    int32_t slow, fast;
    int32_t first_column, last_column;  // logo columns that reach the Frame
  };
  const Case cases[] = {
      {230, 140, 131, 251},   // lx = -130: Frame columns 1 .. 121
      {-410, 340, 0, 129},    // lx = 510: Frame columns 510 .. 639
      {0, 240, 0, 251},       // lx = 100: all of it
      {99, 200, 0, 251},      // lx = 1: all of it, touching column 1
      {100, 200, 1, 251},     // lx = 0: column 0 stays out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slow " << c.slow << " fast " << c.fast);
    std::fill(std::begin(frame), std::end(frame), untouched);
    slow_wave[w] = c.slow;
    fast_wave[w] = c.fast;
    intro_draw_logo(w);
    const int32_t lx = 100 - c.slow, ly = c.fast - 48;
    for (int32_t y = 0; y < 480; ++y) {
      for (int32_t x = 0; x < 640; ++x) {
        const int32_t j = x - lx, r = y - ly;
        const bool inside = j >= c.first_column && j <= c.last_column && r >= 0 && r < 48;
        const uint32_t expected = inside && !keyed(j, r) ? logo_colour(j, r) : untouched;
        ASSERT_EQ(frame_at(x, y), expected) << "x " << x << " y " << y;
      }
    }
  }
}

TEST_F(LogoTest, CaptionFillsTheBottomRightCorner) {
  auto& pixels = use_pixels(caption_picture, caption_, 0);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x010203u) & 0xFFFFFFu;
  pixels[5] = 0x0000FF00;  // green 255 is no key here
  intro_draw_caption();
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      const bool inside = x >= 558 && y >= 468;
      const uint32_t expected = inside ? pixels[static_cast<size_t>((y - 468) * 82 + x - 558)] : untouched;
      ASSERT_EQ(frame_at(x, y), expected) << "x " << x << " y " << y;
    }
  }
}

}  // namespace
