// Bitmap resources: decoding every kind of file into 0x00RRGGBB top row
// first, GetDIBits in both row orders, GetBitmapBits in the screen's format,
// and files that must be refused.
#include <cstring>

#include "tests/platform/platform_fixture.h"

namespace {

// Builds small bitmap files in memory, registers them as resources and compares what the GDI calls
// give back. The load helper puts a file under one fixed number and opens it with LoadBitmapA;
// GetDIBits then converts to a layout the caller describes, while GetBitmapBits follows the
// screen. The desktop format must be set before loading, because a compatible bitmap keeps the
// precision it was made with.
constexpr int bitmap_id = 900;  // a number the program's own resources do not use
constexpr int rt_bitmap = 2;

// Three by two pixels, every one different; top row first.
const std::vector<uint32_t> colours = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x7F8081};
// Used as pixels with colours as the palette, these decode to the same picture as the
// direct-colour files, so one expected result serves all depths.
const std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5};

std::vector<uint32_t> read_top_down(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for the top row first.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // The filler has a nonzero top byte, which no 0x00RRGGBB pixel has, so a pixel left unwritten
  // cannot pass for a colour.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xDEADBEEF);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS), height);
  ReleaseDC(nullptr, screen);
  return pixels;
}

HBITMAP load(const std::vector<uint8_t>& file) {
  // The resource refers to the caller's bytes instead of copying them, so the vector must outlive
  // every use of the resource.
  EXPECT_TRUE(platform_test_add_resource(bitmap_id, rt_bitmap, file.data(), file.size()));
  return LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmap_id));
}

using BitmapTest = PlatformTest;

TEST_F(BitmapTest, EveryKindDecodesToTheSamePixelsTopRowFirst) {
  struct Case {
    const char* name;
    int bits;
    bool top_down;
  };
  const Case cases[] = {{"24-bit bottom-up", 24, false}, {"24-bit top-down", 24, true},
                        {"32-bit", 32, false},           {"8-bit palette", 8, false},
                        {"8-bit top-down", 8, true},     {"4-bit palette", 4, false},
                        {"4-bit top-down", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one resource number, so each starts from a reset.
    platform_test_reset();
    const bool indexed = c.bits <= 8;
    // Three pixels make uneven rows: 9 bytes at 24 bits and 12 bits at 4, both padded in the file
    // to a multiple of four bytes. A decoder that skipped the padding would spoil the second row.
    const std::vector<uint8_t> file =
        bitmap_file_write(indexed ? indices.data() : colours.data(), 3, 2,
                          {c.bits, c.top_down, indexed ? colours : std::vector<uint32_t>{}});
    HBITMAP bitmap = load(file);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(read_top_down(bitmap, 3, 2), colours);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(BitmapTest, BottomUpDestinationStartsWithTheLastRow) {
  const std::vector<uint8_t> file = bitmap_file_write(colours.data(), 3, 2);
  HBITMAP bitmap = load(file);
  ASSERT_NE(bitmap, nullptr);
  BITMAPINFO info{};
  // The positive height 2 asks for bottom-up order, so the buffer begins with the file's last row,
  // 0x0000FF.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> pixels(6);
  ASSERT_EQ(GetDIBits(GetDC(nullptr), bitmap, 0, 2, pixels.data(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels,
            (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0x7F8081, 0x102030, 0xFF0000, 0x00FF00}));
}

TEST_F(BitmapTest, BitmapBitsComeInTheScreenFormat) {
  // Windows gives a bitmap's bits in the screen's format: 32-bit on a 32-bit
  // screen, 565 values in a 16-bit mode (what reading them as 0x00RRGGBB gets wrong).
  PlatformDriver driver;
  driver.desktop = PlatformFormat::rgb565;
  platform_test_set_driver(driver);
  const std::vector<uint8_t> file = bitmap_file_write(colours.data(), 3, 2);
  HBITMAP bitmap = load(file);
  ASSERT_NE(bitmap, nullptr);
  uint16_t bits[6] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), static_cast<LONG>(sizeof bits));
  // 0x102030 keeps red 2, green 8 and blue 6: 2 << 11 | 8 << 5 | 6 = 0x1106.
  const uint16_t expected[6] = {0x1106, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x7C10};
  EXPECT_EQ(std::memcmp(bits, expected, sizeof bits), 0);

  // A compatible bitmap keeps the precision of the screen it was made on; one
  // made on a 32-bit screen holds the file's colours.
  driver.desktop = PlatformFormat::rgb32;
  platform_test_set_driver(driver);
  uint32_t wide[6] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, sizeof wide, wide), static_cast<LONG>(sizeof wide));
  EXPECT_EQ(wide[1], 0xFF0000u);
  // 0x7F8081 was stored as 15, 32 and 16. Widened again, these give 0x7B, 0x82 and 0x84, so the
  // lost low bits do not return on a better screen.
  EXPECT_EQ(wide[5], 0x7B8284u) << "cut to 5-6-5 bits and widened again";
  EXPECT_EQ(GetBitmapBits(load(file), sizeof wide, wide), static_cast<LONG>(sizeof wide));
  EXPECT_EQ(std::vector<uint32_t>(wide, wide + 6), colours);
}

TEST_F(BitmapTest, DibSectionsKeepTheFilesColoursOnAnyScreen) {
  PlatformDriver driver;
  driver.desktop = PlatformFormat::rgb565;
  platform_test_set_driver(driver);
  const std::vector<uint8_t> file = bitmap_file_write(colours.data(), 3, 2);
  ASSERT_TRUE(platform_test_add_resource(bitmap_id, rt_bitmap, file.data(), file.size()));
  const HINSTANCE module = GetModuleHandleA(nullptr);
  // LR_CREATEDIBSECTION is the one difference between the two loads, so it alone accounts for the
  // different colours.
  HBITMAP section = static_cast<HBITMAP>(
      LoadImageA(module, MAKEINTRESOURCEA(bitmap_id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  HBITMAP compatible =
      static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(bitmap_id), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(section, nullptr);
  ASSERT_NE(compatible, nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t pixels[6] = {};
  const HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDIBits(screen, section, 0, 2, pixels, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 6), colours);
  EXPECT_EQ(GetDIBits(screen, compatible, 0, 2, pixels, &info, DIB_RGB_COLORS), 2);
  // On this 565 screen the compatible copy has lost low bits, for example in 0x7F8081.
  EXPECT_NE(std::vector<uint32_t>(pixels, pixels + 6), colours);
  ReleaseDC(nullptr, screen);
}

TEST_F(BitmapTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = bitmap_file_write(indices.data(), 3, 2, {8, false, colours});
  struct Case {
    const char* name;
    size_t keep;  // bytes of the file kept
    size_t at;    // a byte changed, unless past the end
    uint8_t value;
  };
  // The headers take 54 bytes. Keeping 60 leaves one and a half palette entries, and keeping 30
  // ends inside the header. Byte 13 is the high byte of the pixel offset, so 0x7F sends it far
  // past the end; byte 28 holds the depth and byte 30 the compression.
  const Case cases[] = {
      {"cut in the pixels", good.size() - 1, SIZE_MAX, 0},
      {"cut in the palette", 60, SIZE_MAX, 0},
      {"cut in the header", 30, SIZE_MAX, 0},
      {"not a bitmap", good.size(), 0, 'X'},
      {"compressed", good.size(), 30, 1},
      {"bits offset past the end", good.size(), 13, 0x7F},
      {"16 bits per pixel", good.size(), 28, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_test_reset();
    std::vector<uint8_t> file(good.begin(), good.begin() + c.keep);
    // SIZE_MAX is past the end of every file, so the cases that only cut leave the remaining bytes
    // alone.
    if (c.at < file.size()) file[c.at] = c.value;
    EXPECT_EQ(load(file), nullptr);
  }
}

TEST_F(BitmapTest, AbsentResourcesGiveNothing) {
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(bitmap_id)), nullptr);
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(bitmap_id), RT_RCDATA);
  // The null result is passed on below, where size and load must answer with 0 and null.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), 0u);
  EXPECT_EQ(LoadResource(nullptr, found), nullptr);
  const uint8_t bytes[] = {1, 2, 3};
  // 10 is the number behind RT_RCDATA, the type used in the search.
  ASSERT_TRUE(platform_test_add_resource(bitmap_id, 10, bytes, sizeof bytes));
  // Win32 reads a name starting with # as a decimal number, so this finds the resource stored
  // under 900.
  found = FindResourceA(nullptr, "#900", RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), 3u);
  // Comparing addresses, not contents, shows that the resource is the registered array itself.
  EXPECT_EQ(LockResource(LoadResource(nullptr, found)), bytes);
}

}  // namespace
