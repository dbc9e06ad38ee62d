// Reading the pictures: whatever the bitmap's format and the screen's, each
// Picture holds 0x00RRGGBB pixels, top row first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "intro/intro.h"
#include "platform/testing/display_driver.h"
#include "platform/testing/process.h"

namespace {

void put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  put16(bytes, value & 0xFFFF);
  put16(bytes, value >> 16);
}

// A bottom-up BMP file of 24 bits, or of 8 bits with `pixels` as its palette
// (then pixel i of the picture is palette entry i % 256).
std::vector<uint8_t> bmp_file(int32_t width, int32_t height, int bits,
                              const std::vector<uint32_t>& pixels) {
  const uint32_t palette_bytes = bits == 8 ? 256 * 4 : 0;
  const uint32_t row_bytes = (static_cast<uint32_t>(width) * bits / 8 + 3) & ~3u;  // 4-byte rows
  const uint32_t offset = 14 + 40 + palette_bytes;
  std::vector<uint8_t> bytes = {'B', 'M'};
  put32(bytes, offset + row_bytes * height);
  put32(bytes, 0);
  put32(bytes, offset);
  for (const uint32_t field : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
    put32(bytes, field);
  }
  put16(bytes, 1);
  put16(bytes, static_cast<uint32_t>(bits));
  for (const uint32_t field : {0u, row_bytes * height, 2835u, 2835u, bits == 8 ? 256u : 0u, 0u}) {
    put32(bytes, field);
  }
  if (bits == 8) {
    for (int32_t i = 0; i < 256; ++i) put32(bytes, pixels[i]);  // B, G, R, 0
  }
  for (int32_t y = height - 1; y >= 0; --y) {
    const size_t start = bytes.size();
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t i = static_cast<uint32_t>(y * width + x);
      if (bits == 8) {
        bytes.push_back(static_cast<uint8_t>(i % 256));
      } else {
        bytes.push_back(static_cast<uint8_t>(pixels[i]));
        bytes.push_back(static_cast<uint8_t>(pixels[i] >> 8));
        bytes.push_back(static_cast<uint8_t>(pixels[i] >> 16));
      }
    }
    bytes.resize(start + row_bytes, 0);
  }
  return bytes;
}

struct PictureCase {
  const char* name;
  int bits;               // of the bitmap file
  PlatformFormat screen;  // the full-screen mode the display is in
};

TEST(IntroPictures, ComeOutAsTopDownRgbWhateverTheBitmapAndScreenFormat) {
  std::vector<uint32_t> colours(82 * 12);
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;  // distinct, 24 bits
  }
  const PictureCase cases[] = {
      {"24-bit bitmap, 32-bit screen", 24, platform_format_rgb32},
      {"24-bit bitmap, 16-bit screen", 24, platform_format_rgb565},
      {"24-bit bitmap, 15-bit screen", 24, platform_format_bgr555},
      {"palette bitmap, 24-bit screen", 8, platform_format_rgb24},
      {"palette bitmap, 16-bit screen", 8, platform_format_rgb565},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform_test_reset();
    display_state = DisplayState{};
    const std::vector<uint8_t> file = bmp_file(82, 12, c.bits, colours);
    ASSERT_TRUE(platform_test_add_resource(103, 2, file.data(), file.size()));
    PlatformDriver driver;
    driver.mode32 = driver.mode24 = driver.mode16 = platform_format_none;
    (c.screen == platform_format_rgb32   ? driver.mode32
     : c.screen == platform_format_rgb24 ? driver.mode24
                                         : driver.mode16) = c.screen;
    driver.desktop = c.screen;
    platform_test_set_driver(driver);
    display_configure(0, "", 0, 1);
    ASSERT_EQ(display_open("QUINTAVELL", frame_width, frame_height), 1);
    std::memset(caption_picture.pixels, 0xFF, 82 * 12 * sizeof(uint32_t));

    intro_read_pictures();
    int wrong = 0;
    for (int32_t i = 0; i < 82 * 12; ++i) {
      const uint32_t expected = c.bits == 8 ? colours[i % 256] : colours[i];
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
