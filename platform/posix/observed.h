// What the stand-in keeps of the program's calls, in the form the test
// controls (platform/testing/) hand it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/bitmap_file.h"
#include "platform/posix/counters.h"
#include "platform/win32.h"

// A display mode (0 x 0 x 0: none).
struct PlatformMode {
  int width, height, bpp;
};

// A window as created.
struct PlatformWindow {
  DWORD style;
  int x, y, width, height;
  bool visible;
  char title[64];
};

// A MessageBoxA call.
struct PlatformMessageBox {
  std::string text;
  std::string caption;
  UINT type = 0;
  bool owner_null = true;
};

// A presented picture read back through its surface's pixel format into
// 0x00RRGGBB pixels, top row first, as a decoded .bmp file holds them;
// channels narrower than 8 bits are widened by repeating their top bits
// (5-bit 31 is 255, 6-bit 32 is 130).
using PlatformFrame = DecodedBitmap;

// What the stand-in has counted, as plain numbers (see counters.h).
struct PlatformCounters {
#define PLATFORM_COUNTER(name) int name;
  STAND_IN_COUNTERS(PLATFORM_COUNTER)
#undef PLATFORM_COUNTER
};
