// Test controls of the emulated display: the driver's capabilities, surface
// loss, counters, created windows, system metrics and the presented frames.
// See process.h for platform_test_reset.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/testing/process.h"

// Pixel formats a surface can have. The RGB ones name the channel in the high
// bits first; 16-bit values are little-endian, 24-bit ones three bytes, low first.
enum PlatformFormat {
  platform_format_none,     // no such mode
  platform_format_rgb32,    // R 0xFF0000, G 0xFF00, B 0xFF
  platform_format_bgr32,    // R 0xFF, G 0xFF00, B 0xFF0000
  platform_format_rgb24,    // masks as rgb32, 24 bits: bytes B, G, R
  platform_format_bgr24,    // masks as bgr32, 24 bits: bytes R, G, B
  platform_format_rgb565,   // R 0xF800, G 0x07E0, B 0x001F
  platform_format_bgr565,   // R 0x001F, G 0x07E0, B 0xF800
  platform_format_rgb555,   // R 0x7C00, G 0x03E0, B 0x001F
  platform_format_bgr555,   // R 0x001F, G 0x03E0, B 0x7C00
  platform_format_palette8,  // 8 bits, no DDPF_RGB; the stand-in's palette is 3-3-2
  platform_format_rgb444     // R 0x0F00, G 0x00F0, B 0x000F: RGB, but masks no converter has
};

struct PlatformDriver {
  // The format SetDisplayMode(w, h, bpp) gives at 32, 24, 16 and 8 bpp, or none.
  PlatformFormat mode32 = platform_format_rgb32;
  PlatformFormat mode24 = platform_format_rgb24;
  PlatformFormat mode16 = platform_format_rgb565;
  PlatformFormat mode8 = platform_format_none;
  // Largest mode size accepted.
  int max_mode_width = 1920;
  int max_mode_height = 1200;
  // Format of the desktop: windowed primary and offscreen surfaces, GetBitmapBits.
  PlatformFormat desktop = platform_format_rgb32;
  // Most back buffers a flipping chain can have (0: no flipping).
  int max_back_buffers = 2;
  // Bytes added to every surface line beyond width x bytes per pixel.
  int extra_pitch = 0;
  // Lock answers DDERR_SURFACEBUSY.
  bool lock_refused = false;
  // CreateSurface of an offscreen plain surface answers DDERR_OUTOFVIDEOMEMORY.
  bool offscreen_refused = false;
};
// Takes effect for the next DirectDrawCreate and every call after.
void platform_test_set_driver(const PlatformDriver& driver);

// Every live surface is lost: Lock, Flip and Blt answer DDERR_SURFACELOST
// until Restore.
void platform_test_lose_surfaces();

struct PlatformCounters {
  int lock_calls;
  int flip_calls;
  int blt_calls;
  int restore_calls;
  int set_display_mode_calls;
  int presented_frames;  // flips and blits onto the primary in windowed mode
  int message_boxes;
  int windows_created;
  int default_procedure_calls;  // DefWindowProcA
};
PlatformCounters platform_test_counters();

// The most recent display mode set (0 x 0 x 0 when none or restored).
struct PlatformMode {
  int width, height, bpp;
};
PlatformMode platform_test_display_mode();

struct PlatformWindow {
  DWORD style;
  int x, y, width, height;
  bool visible;
  char title[64];
};
// The window created last (all zero before the first).
PlatformWindow platform_test_last_window();

// System metrics GetSystemMetrics reports (SM_CXSCREEN, SM_CYSCREEN,
// SM_CXDLGFRAME, SM_CYDLGFRAME, SM_CYCAPTION, SM_CXFRAME, SM_CYFRAME).
// Defaults 1024 x 768, dialog frame 3, caption 19, sizing frame 4; a window
// of style s has the frame AdjustWindowRect adds for s: sizing frame with
// WS_THICKFRAME, else dialog frame with WS_DLGFRAME, else 1 with WS_BORDER,
// and the caption above the client area with WS_CAPTION.
void platform_test_set_metric(int index, int value);

// The last presented picture read back through its surface's pixel format as
// 0x00RRGGBB, top row first; channels narrower than 8 bits are widened by
// repeating their top bits (5-bit 31 is 255, 6-bit 32 is 130). In windowed
// mode it is the part of the screen the blit wrote.
struct PlatformFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
PlatformFrame platform_test_last_frame();
