// Bitmaps from the program's BITMAP resources, their bits as a 32-bit DIB or
// in the screen's format, device contexts for reading them, stock objects.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/posix/bitmap_file.h"
#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

struct Bitmap {
  DecodedBitmap image;
};
std::vector<Bitmap*>& live_bitmaps = *new std::vector<Bitmap*>;  // never destroyed: kept reachable

// Stock objects and the screen's device context are addresses of these tags.
constexpr int stock_object_count = 20;  // WHITE_BRUSH 0 to DC_PEN 19
char stock_objects[stock_object_count];
char screen_dc_tag;

Bitmap* bitmap_of(HGDIOBJ object) {
  auto found = std::find(live_bitmaps.begin(), live_bitmaps.end(), object);
  return found == live_bitmaps.end() ? nullptr : *found;
}

}  // namespace

void stand_in::bitmaps_clear() {
  for (Bitmap* bitmap : live_bitmaps) delete bitmap;
  live_bitmaps.clear();
}

namespace {

// A bitmap resource as an object. A compatible bitmap (what LoadBitmapA
// makes) holds its pixels in the screen's format of the moment, so its
// colours are cut to that format's precision; a DIB section keeps the file's.
HBITMAP load_bitmap(HINSTANCE instance, LPCSTR name, bool dib_section) {
  HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, resource)));
  if (!data) return nullptr;
  Bitmap* bitmap = new Bitmap;
  if (!bitmap_file_read(data, SizeofResource(instance, resource), &bitmap->image)) {
    delete bitmap;
    return nullptr;
  }
  if (!dib_section) {
    const PlatformFormat format = screen_format();
    for (uint32_t& pixel : bitmap->image.pixels) pixel = format_decode(format, format_encode(format, pixel));
  }
  live_bitmaps.push_back(bitmap);
  return reinterpret_cast<HBITMAP>(bitmap);
}

}  // namespace

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return load_bitmap(hInstance, lpBitmapName, false);
}

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type != IMAGE_BITMAP || cx != 0 || cy != 0) return nullptr;  // bitmaps at their own size only
  return load_bitmap(hInst, name, (fuLoad & LR_CREATEDIBSECTION) != 0);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT uStartScan, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT uUsage) {
  Bitmap* bitmap = bitmap_of(hbm);
  if (!hdc || !bitmap || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  const DecodedBitmap& image = bitmap->image;
  BITMAPINFOHEADER& header = lpbmi->bmiHeader;
  if (!lpvBits) {  // the caller asks for the size
    header.biWidth = image.width;
    header.biHeight = image.height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(image.width) * image.height * 4;
    return image.height;
  }
  bool top_down = header.biHeight < 0;
  LONG rows = top_down ? -header.biHeight : header.biHeight;
  if (header.biBitCount != 32 || header.biCompression != BI_RGB || uUsage != DIB_RGB_COLORS ||
      header.biWidth != image.width || rows != image.height ||
      uStartScan >= static_cast<UINT>(rows))
    return 0;
  UINT lines = std::min<UINT>(cLines, rows - uStartScan);
  uint32_t* out = static_cast<uint32_t*>(lpvBits);
  // Scan lines count from the bottom of a bottom-up DIB, from the top of a top-down one.
  for (UINT i = 0; i < lines; ++i) {
    UINT scan = uStartScan + i;
    int row = top_down ? static_cast<int>(scan) : image.height - 1 - static_cast<int>(scan);
    std::memcpy(out + static_cast<size_t>(i) * image.width,
                &image.pixels[static_cast<size_t>(row) * image.width], image.width * 4u);
  }
  return static_cast<int>(lines);
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  Bitmap* bitmap = bitmap_of(hbit);
  if (!bitmap || !lpvBits || cb <= 0) return 0;
  const DecodedBitmap& image = bitmap->image;
  PlatformFormat format = screen_format();
  int bytes = format_info(format).bytes;
  size_t stride = (static_cast<size_t>(image.width) * bytes + 1) / 2 * 2;  // lines padded to a word
  size_t total = std::min(stride * image.height, static_cast<size_t>(cb));
  uint8_t* out = static_cast<uint8_t*>(lpvBits);
  std::memset(out, 0, total);
  for (size_t row = 0; row < static_cast<size_t>(image.height); ++row) {
    for (size_t column = 0; column < static_cast<size_t>(image.width); ++column) {
      size_t at = row * stride + column * bytes;
      if (at >= total) return static_cast<LONG>(total);
      uint8_t pixel[4];
      pixel_store(pixel, bytes, format_encode(format, image.pixels[row * image.width + column]));
      std::memcpy(out + at, pixel, std::min<size_t>(bytes, total - at));
    }
  }
  return static_cast<LONG>(total);
}

HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd && !window_find(hWnd)) return nullptr;
  return reinterpret_cast<HDC>(&screen_dc_tag);
}

int WINAPI ReleaseDC(HWND, HDC hDC) { return hDC == reinterpret_cast<HDC>(&screen_dc_tag); }

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  if (Bitmap* bitmap = bitmap_of(ho)) {
    live_bitmaps.erase(std::find(live_bitmaps.begin(), live_bitmaps.end(), bitmap));
    delete bitmap;
    return TRUE;
  }
  return ho >= static_cast<void*>(stock_objects) &&
         ho < static_cast<void*>(stock_objects + stock_object_count);
}

HGDIOBJ WINAPI GetStockObject(int i) {
  return i >= 0 && i < stock_object_count ? &stock_objects[i] : nullptr;
}
