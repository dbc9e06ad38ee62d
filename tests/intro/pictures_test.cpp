// Reading the pictures: whatever the bitmap's format and the screen's, each
// Picture holds 0x00RRGGBB pixels, top row first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "intro/intro.h"
#include "platform/testing/display_driver.h"
#include "platform/testing/process.h"
#include "platform/posix/bitmap_file.h"

using namespace intro;

namespace {

struct PictureCase {
  const char* name;
  int bits;               // of the bitmap file
  PlatformFormat screen;  // the full-screen mode the display is in
};

// Each case stores one generated bitmap, opens the display in a single mode and lets
// intro_read_pictures fill the caption, whose pixels must then equal the colours that went in.
TEST(IntroPictures, ComeOutAsTopDownRgbWhateverTheBitmapAndScreenFormat) {
  std::vector<uint32_t> colours(82 * 12);
  for (size_t i = 0; i < colours.size(); ++i) {
    // The cast keeps the low 32 bits of the product and the shift clears the top byte, giving a
    // 0x00RRGGBB value: i = 1 gives 0x9E3779B1, then 0x9E3779.
    colours[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;  // distinct, 24 bits
  }
  const PictureCase cases[] = {
      {"24-bit bitmap, 32-bit screen", 24, PlatformFormat::rgb32},
      {"24-bit bitmap, 16-bit screen", 24, PlatformFormat::rgb565},
      {"24-bit bitmap, 15-bit screen", 24, PlatformFormat::bgr555},
      {"palette bitmap, 24-bit screen", 8, PlatformFormat::rgb24},
      {"palette bitmap, 16-bit screen", 8, PlatformFormat::rgb565},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform_test_reset();
    display_state = DisplayState{};
    // The palette bitmap holds the first 256 colours; pixel i shows entry i % 256.
    std::vector<uint32_t> indices(colours.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i % 256);
    const std::vector<uint8_t> file =
        c.bits == 8 ? bitmap_file_write(indices.data(), 82, 12, {8, false, {colours.begin(), colours.begin() + 256}})
                    : bitmap_file_write(colours.data(), 82, 12);
    ASSERT_TRUE(platform_test_add_resource(103, 2, file.data(), file.size()));
    PlatformDriver driver;
    // With every mode switched off first, the case's format is the only one the driver offers.
    // Anything but rgb32 and rgb24 goes into mode16, so bgr555 lands there too.
    driver.mode32 = driver.mode24 = driver.mode16 = PlatformFormat::none;
    (c.screen == PlatformFormat::rgb32   ? driver.mode32
     : c.screen == PlatformFormat::rgb24 ? driver.mode24
                                         : driver.mode16) = c.screen;
    driver.desktop = c.screen;
    platform_test_set_driver(driver);
    display_configure(0, "", 0, 1);
    ASSERT_EQ(display_open("QUINTAVELL", frame_width, frame_height), 1);
    // 0xFFFFFFFF has a non-zero top byte, so it equals none of the expected colours: a pixel the
    // reader skips counts as wrong.
    std::memset(caption_picture.pixels, 0xFF, 82 * 12 * sizeof(uint32_t));

    intro_read_pictures();
    int wrong = 0;
    for (int32_t i = 0; i < 82 * 12; ++i) {
      // In the palette case the colours repeat every 256 pixels: pixel 300 must show colours[44].
      const uint32_t expected = c.bits == 8 ? colours[i % 256] : colours[i];
      // wrong++ runs only on a mismatch, so all mismatches are counted but just the first three
      // are printed.
      if (caption_picture.pixels[i] != expected && wrong++ < 3) {
        ADD_FAILURE() << "pixel " << i << ": " << std::hex << caption_picture.pixels[i] << " for "
                      << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  platform_test_reset();
}

}  // namespace
