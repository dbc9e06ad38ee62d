// What the stand-in's own tests share: a fresh stand-in per test, a window
// whose procedure records what it is sent, and .bmp files made in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/testing/display_driver.h"
#include "platform/testing/input.h"
#include "platform/testing/process.h"
#include "platform/win32.h"

struct SeenMessage {
  UINT message;
  WPARAM wParam;
};

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test_reset();
    seen().clear();
  }
  void TearDown() override { platform_test_reset(); }

  static std::vector<SeenMessage>& seen() {
    static std::vector<SeenMessage> messages;
    return messages;
  }

  static LRESULT CALLBACK recording_procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    seen().push_back(SeenMessage{message, wParam});
    return DefWindowProcA(window, message, wParam, lParam);
  }

  static HWND make_window(DWORD style, int x, int y, int width, int height) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = recording_procedure;
    window_class.lpszClassName = "platform test";
    RegisterClassA(&window_class);
    return CreateWindowExA(0, "platform test", "platform test", style, x, y, width, height, nullptr,
                           nullptr, nullptr, nullptr);
  }
};

// A .bmp file: bits per pixel 1, 4, 8 (with the palette given) or 24/32,
// pixels given top row first as palette indices or 0x00RRGGBB.
inline std::vector<uint8_t> make_bmp(int bits, int width, int height, bool top_down,
                                     const std::vector<uint32_t>& palette,
                                     const std::vector<uint32_t>& pixels) {
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t offset = 14 + 40 + 4 * palette.size();
  std::vector<uint8_t> file(offset + stride * height, 0);
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(0, 0x4D42, 2);  // "BM"
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, static_cast<uint32_t>(offset), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(top_down ? -height : height), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(bits), 2);
  put(46, static_cast<uint32_t>(palette.size()), 4);
  for (size_t i = 0; i < palette.size(); ++i) put(54 + 4 * i, palette[i], 4);  // B, G, R, 0
  for (int row = 0; row < height; ++row) {
    const size_t line = offset + stride * (top_down ? row : height - 1 - row);
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixels[static_cast<size_t>(row) * width + x];
      if (bits >= 24) {
        put(line + static_cast<size_t>(x) * (bits / 8), value, bits / 8);
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        file[line + bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
      }
    }
  }
  return file;
}
