// What the stand-in's own tests share: a fresh stand-in per test, a window
// whose procedure records what it is sent, and the .bmp writer for files made in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/testing/display_driver.h"
#include "platform/testing/input.h"
#include "platform/testing/process.h"
#include "platform/win32.h"
#include "platform/posix/bitmap_file.h"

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

