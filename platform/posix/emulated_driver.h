// The emulated display driver's description: the pixel formats a surface can
// have and what the driver accepts. The settings hold one (QUINTAVELL_MODES
// or a test's choice); DirectDraw and GDI read it.
#pragma once

// Pixel formats a surface can have. The RGB ones name the channel in the high
// bits first; 16-bit values are little-endian, 24-bit ones three bytes, low first.
enum class PlatformFormat {
  none,      // no such mode
  rgb32,     // R 0xFF0000, G 0xFF00, B 0xFF
  bgr32,     // R 0xFF, G 0xFF00, B 0xFF0000
  rgb24,     // masks as rgb32, 24 bits: bytes B, G, R
  bgr24,     // masks as bgr32, 24 bits: bytes R, G, B
  rgb565,    // R 0xF800, G 0x07E0, B 0x001F
  bgr565,    // R 0x001F, G 0x07E0, B 0xF800
  rgb555,    // R 0x7C00, G 0x03E0, B 0x001F
  bgr555,    // R 0x001F, G 0x03E0, B 0x7C00
  palette8,  // 8 bits, no DDPF_RGB; the stand-in's palette is 3-3-2
  rgb444     // R 0x0F00, G 0x00F0, B 0x000F: RGB, but with masks that no converter has
};

struct PlatformDriver {
  // The format SetDisplayMode(w, h, bpp) gives at 32, 24, 16 and 8 bpp, or none.
  PlatformFormat mode32 = PlatformFormat::rgb32;
  PlatformFormat mode24 = PlatformFormat::rgb24;
  PlatformFormat mode16 = PlatformFormat::rgb565;
  PlatformFormat mode8 = PlatformFormat::none;
  // Largest mode size accepted.
  int max_mode_width = 1920;
  int max_mode_height = 1200;
  // Format of the desktop: windowed primary and offscreen surfaces, GetBitmapBits.
  PlatformFormat desktop = PlatformFormat::rgb32;
  // Most back buffers a flipping chain can have (0: no flipping).
  int max_back_buffers = 2;
  // Bytes added to every surface line beyond width x bytes per pixel.
  int extra_pitch = 0;
  // Lock answers DDERR_SURFACEBUSY.
  bool lock_refused = false;
  // CreateSurface of an offscreen plain surface answers DDERR_OUTOFVIDEOMEMORY.
  bool offscreen_refused = false;
};
