// The three Pictures, read once at start-up from the program's bitmap resources.
#include <span>

#include "platform/win32.h"

#include "intro/intro.h"

namespace intro {

namespace {

uint32_t logo_pixels[252 * 48];
uint32_t font_pixels[672 * 16];
uint32_t caption_pixels[82 * 12];

// Reads bitmap resource `resource` as 32-bit 0x00RRGGBB pixels, top row first,
// whatever the bitmap's own format and the screen's. It is loaded as a DIB
// section, which keeps the file's colours (a compatible bitmap would hold them
// in the screen's format, cut to 5 or 6 bits in a 16-bit mode, and the logo's
// key green 255 would be lost). The bits come as a top-down 32-bit DIB of
// exactly the Picture's size, so a resource of another size cannot write past
// it; one that cannot be loaded leaves the Picture black.
void read_picture(HINSTANCE module, WORD resource, Picture& picture) {
  const HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(module, MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // negative: top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC screen = GetDC(nullptr);
  GetDIBits(screen, static_cast<HBITMAP>(bitmap), 0, static_cast<UINT>(picture.height),
            picture.pixels, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  // The DIB's fourth byte is reserved, not alpha: keep bits 24-31 zero.
  for (uint32_t& pixel : std::span(picture.pixels, picture.width * picture.height)) {
    pixel &= 0x00FFFFFFu;
  }
}

}  // namespace

Picture logo_picture = {252, 48, logo_pixels};
Picture font_picture = {672, 16, font_pixels};
Picture caption_picture = {82, 12, caption_pixels};

void intro_read_pictures() {
  const HINSTANCE module = GetModuleHandleA(nullptr);
  read_picture(module, 101, logo_picture);
  read_picture(module, 102, font_picture);
  read_picture(module, 103, caption_picture);
}

}  // namespace intro
