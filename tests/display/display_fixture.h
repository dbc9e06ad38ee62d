// What the display tests share: a fresh stand-in and display state for each
// test, a picture with distinct channels, and how a pixel looks once shown in
// a screen format.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "platform/testing/display_driver.h"
#include "platform/testing/input.h"
#include "platform/testing/process.h"

struct FormatBits {
  int red, green, blue;
};

// Channel widths of each format; the palette has none that the display shows.
inline FormatBits format_bits(PlatformFormat format) {
  switch (format) {
    case PlatformFormat::rgb565:
    case PlatformFormat::bgr565:
      return {5, 6, 5};
    case PlatformFormat::rgb555:
    case PlatformFormat::bgr555:
      return {5, 5, 5};
    default:
      return {8, 8, 8};
  }
}

// A channel cut to its top `bits` and widened again by repeating them, as the
// stand-in reads a presented picture back.
inline uint32_t through_bits(uint32_t channel, int bits) {
  const uint32_t kept = channel >> (8 - bits);
  return (kept << (8 - bits) | kept >> (2 * bits - 8)) & 0xFF;
}

inline uint32_t as_shown(uint32_t pixel, PlatformFormat format) {
  const FormatBits bits = format_bits(format);
  return through_bits(pixel >> 16 & 0xFF, bits.red) << 16 |
         through_bits(pixel >> 8 & 0xFF, bits.green) << 8 | through_bits(pixel & 0xFF, bits.blue);
}

// Every pixel different, and red, green and blue different from each other.
inline std::vector<uint32_t> test_picture(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;  // a multiplicative hash, 24 bits
  }
  return pixels;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override { platform_test_reset(); }

  static void fresh() {
    platform_test_reset();
    platform_test_throw_on_exit();
    display_state = DisplayState{};
  }

  static int32_t open(const PlatformDriver& driver, int32_t windowed, int32_t borderless = 0) {
    platform_test_set_driver(driver);
    display_configure(0, "", windowed, borderless);
    return display_open("QUINTAVELL", 640, 480);
  }

  // The sleeps recorded since the last reset, in order.
  static std::vector<DWORD> sleeps() {
    std::vector<DWORD> durations;
    for (int i = 0; i < platform_test_sleep_count(); ++i) {
      durations.push_back(platform_test_sleep_duration(i));
    }
    return durations;
  }

  const std::vector<uint32_t> picture = test_picture(640, 480);
};
