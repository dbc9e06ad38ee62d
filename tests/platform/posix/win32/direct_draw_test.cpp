// The emulated driver: which modes and chains it accepts, the formats it
// reports, the pitch of a lock, surface loss, and what a presented picture
// reads back as in each format.
#include <cstring>
#include <vector>

#include "tests/platform/platform_fixture.h"

namespace {

class DirectDrawTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    window = make_window(WS_POPUP, 0, 0, 0, 0);
  }
  void TearDown() override {
    // The pointer is null when a test never created the object or has already released it.
    // Clearing it afterwards matters because a loop can run TearDown several times in one test.
    if (ddraw) ddraw->Release();
    ddraw = nullptr;
    primary = back = nullptr;
    PlatformTest::TearDown();
  }

  // DirectDraw reached the way the display reaches it.
  void create(const PlatformDriver& driver) {
    // The driver description is installed before the object exists, so creation and all later
    // calls see the case's settings.
    platform_test_set_driver(driver);
    typedef HRESULT(WINAPI * Create)(GUID*, LPDIRECTDRAW*, IUnknown*);
    HMODULE library = LoadLibraryA("DDRAW.DLL");
    ASSERT_NE(library, nullptr);
    // Going through a plain void (*)() type keeps compilers from warning about a cast between
    // unrelated function types.
    Create create = reinterpret_cast<Create>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DirectDrawCreate")));
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create(nullptr, &ddraw, nullptr), DD_OK);
  }

  // The normal cooperative level on the window, and its primary surface.
  HRESULT make_windowed_primary() {
    HRESULT level = ddraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    // A refused level is returned as it is, so the caller sees the first failure and no surface is
    // requested.
    if (level != DD_OK) return level;
    DDSURFACEDESC desc{};
    // DirectDraw records carry their own size, and a Lock with the wrong dwSize is refused with
    // DDERR_INVALIDPARAMS.
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return ddraw->CreateSurface(&desc, &primary, nullptr);
  }

  // The parameter hides the member of the same name, so the surface goes wherever the caller
  // points. The HRESULT is returned rather than asserted because several tests expect a refusal.
  // back_buffers leaves out the front: 2 asks for a chain of three.
  HRESULT make_chain(DWORD back_buffers, LPDIRECTDRAWSURFACE* primary) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = back_buffers;
    desc.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    return ddraw->CreateSurface(&desc, primary, nullptr);
  }

  // Full screen 640 x 480 at bpp, with its chain and first back buffer.
  void full_screen(const PlatformDriver& driver, DWORD bpp) {
    create(driver);
    // Exclusive mode has to come first, since a flipping chain is refused with
    // DDERR_NOEXCLUSIVEMODE without it.
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(ddraw->SetDisplayMode(640, 480, bpp), DD_OK);
    ASSERT_EQ(make_chain(1, &primary), DD_OK);
    // The chain is created as one complex surface, so the back buffer is not made separately but
    // asked for by its capability.
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
  }

  HWND window = nullptr;
  LPDIRECTDRAW ddraw = nullptr;
  LPDIRECTDRAWSURFACE primary = nullptr;
  LPDIRECTDRAWSURFACE back = nullptr;
};

TEST_F(DirectDrawTest, OnlyTheOneLibraryIsServed) {
  EXPECT_EQ(LoadLibraryA("user32.dll"), nullptr);
  // The spelling differs from the one in create on purpose: library names are matched without
  // regard to case.
  HMODULE library = LoadLibraryA("DDraw.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetProcAddress(library, "DirectDrawCreateEx"), nullptr);
  // The program's own module is a valid handle but does not export the function, so the lookup has
  // to respect which module it is given.
  EXPECT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "DirectDrawCreate"), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetProcAddress(library, "DirectDrawCreate"), nullptr);  // no longer loaded
}

TEST_F(DirectDrawTest, ModesAreAcceptedPerDepthAndSize) {
  PlatformDriver driver;
  // With no 32-bit format, an ordinary 640 x 480 request at that depth fails, while the two other
  // depths pass at the same size.
  driver.mode32 = PlatformFormat::none;
  driver.mode24 = PlatformFormat::bgr24;
  driver.mode16 = PlatformFormat::rgb555;
  driver.max_mode_width = 800;
  driver.max_mode_height = 600;
  create(driver);
  ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  struct Case {
    DWORD width, height, bpp;
    bool accepted;
  };
  // Each refusal has its own cause: no format for 32 or 8 bits, 1024 x 768 beyond the 800 x 600
  // limit, a zero width, and a depth of 15. A 555 mode is requested as 16 bits, even though it
  // uses 15 of them.
  const Case cases[] = {{640, 480, 32, false}, {640, 480, 24, true},   {640, 480, 16, true},
                        {640, 480, 8, false},  {1024, 768, 24, false}, {640, 480, 15, false},
                        {0, 480, 24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
    // All requests go to one object, so a refused mode must not stop the next valid one from being
    // accepted.
    const HRESULT result = ddraw->SetDisplayMode(c.width, c.height, c.bpp);
    EXPECT_EQ(SUCCEEDED(result), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(result, DDERR_INVALIDMODE);
    }
  }
}

TEST_F(DirectDrawTest, SurfacesReportTheModesFormat) {
  struct Case {
    PlatformFormat format;
    DWORD bits, red, green, blue;
  };
  // Masks apply to the pixel read as a little-endian number. In bgr32 red is 0xFF, the lowest byte
  // in memory; in rgb565 it is 0xF800, the top five of 16 bits.
  const Case cases[] = {
      {PlatformFormat::rgb32, 32, 0xFF0000, 0xFF00, 0xFF},
      {PlatformFormat::bgr32, 32, 0xFF, 0xFF00, 0xFF0000},
      {PlatformFormat::rgb24, 24, 0xFF0000, 0xFF00, 0xFF},
      {PlatformFormat::bgr24, 24, 0xFF, 0xFF00, 0xFF0000},
      {PlatformFormat::rgb565, 16, 0xF800, 0x07E0, 0x001F},
      {PlatformFormat::bgr565, 16, 0x001F, 0x07E0, 0xF800},
      {PlatformFormat::rgb555, 16, 0x7C00, 0x03E0, 0x001F},
      {PlatformFormat::bgr555, 16, 0x001F, 0x03E0, 0x7C00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    // The fixture already holds a window and perhaps a chain from the previous case. Both must go
    // before the next driver is installed.
    TearDown();
    SetUp();
    // The conditional below selects a member to assign to, so 24 bits changes mode24 alone and the
    // other depths keep their defaults.
    PlatformDriver driver;
    (c.bits == 32 ? driver.mode32 : c.bits == 24 ? driver.mode24 : driver.mode16) = c.format;
    full_screen(driver, c.bits);
    // The front and the back must agree, because a flip exchanges them without converting pixels.
    for (LPDIRECTDRAWSURFACE surface : {primary, back}) {
      DDPIXELFORMAT format{};
      format.dwSize = sizeof format;
      ASSERT_EQ(surface->GetPixelFormat(&format), DD_OK);
      EXPECT_EQ(format.dwFlags, static_cast<DWORD>(DDPF_RGB));
      EXPECT_EQ(format.dwRGBBitCount, c.bits);
      EXPECT_EQ(format.dwRBitMask, c.red);
      EXPECT_EQ(format.dwGBitMask, c.green);
      EXPECT_EQ(format.dwBBitMask, c.blue);
    }
  }
}

TEST_F(DirectDrawTest, WindowedSurfacesTakeTheDesktopFormat) {
  PlatformDriver driver;
  driver.desktop = PlatformFormat::palette8;
  create(driver);
  ASSERT_EQ(make_windowed_primary(), DD_OK);
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  ASSERT_EQ(primary->GetPixelFormat(&format), DD_OK);
  // A palette surface has no colour masks, so the RGB flag must be absent while the bit count is
  // still reported.
  EXPECT_EQ(format.dwFlags & DDPF_RGB, 0u);
  EXPECT_EQ(format.dwRGBBitCount, 8u);
  // The level is still normal here, yet the error is about the existing primary: that check comes
  // before the one for exclusive mode. Releasing the primary brings out the second error.
  EXPECT_EQ(make_chain(1, &back), DDERR_PRIMARYSURFACEALREADYEXISTS);
  primary->Release();
  EXPECT_EQ(make_chain(1, &primary), DDERR_NOEXCLUSIVEMODE);  // flipping needs exclusive mode
}

TEST_F(DirectDrawTest, ChainsLongerThanTheDriverOffersAreRefused) {
  PlatformDriver driver;
  driver.max_back_buffers = 1;
  create(driver);
  ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 32), DD_OK);
  EXPECT_EQ(make_chain(2, &primary), DDERR_OUTOFVIDEOMEMORY);
  // A refusal leaves the output pointer null, and the shorter request that follows shows it left
  // no primary behind.
  EXPECT_EQ(primary, nullptr);
  EXPECT_EQ(make_chain(1, &primary), DD_OK);
}

TEST_F(DirectDrawTest, LockGivesThePitchAndWholeSurface) {
  struct Case {
    PlatformFormat format;
    DWORD bpp;
    int extra;
    LONG pitch;
  };
  // The pitch is 640 times the bytes per pixel plus the extra: 640 * 4 + 64 = 2624, and 640 * 3 +
  // 5 = 1925. The odd result shows that a pitch need not be a multiple of four, so callers must
  // use lPitch and never compute it from the width.
  const Case cases[] = {{PlatformFormat::rgb32, 32, 0, 2560},
                        {PlatformFormat::rgb32, 32, 64, 2624},
                        {PlatformFormat::rgb24, 24, 0, 1920},
                        {PlatformFormat::rgb24, 24, 5, 1925},
                        {PlatformFormat::rgb565, 16, 0, 1280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    TearDown();
    SetUp();
    PlatformDriver driver;
    driver.extra_pitch = c.extra;
    full_screen(driver, c.bpp);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.lPitch, c.pitch);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    ASSERT_NE(desc.lpSurface, nullptr);
    // The fill covers the extra bytes at the end of each line as well as the pixels.
    std::memset(desc.lpSurface, 0xFF,
                static_cast<size_t>(desc.lPitch) * 480);  // all of it writable
    // A surface takes one lock at a time. After the matching Unlock, a further one reports that
    // nothing is locked.
    EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(back->Unlock(desc.lpSurface), DD_OK);
    EXPECT_EQ(back->Unlock(nullptr), DDERR_NOTLOCKED);
  }
}

TEST_F(DirectDrawTest, RefusedAndLostLocks) {
  PlatformDriver driver;
  full_screen(driver, 32);
  DDSURFACEDESC desc{};
  desc.dwSize = 108;  // the 32-bit size is not this build's record
  EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  desc.dwSize = sizeof desc;

  // Loss hits the whole chain: the back buffer refuses locks and the front refuses to flip until
  // Restore is called. The second Lock shows that a failed flip does not bring the surfaces back.
  platform_test_lose_surfaces();
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Restore(), DD_OK);  // the front restores its whole chain
  EXPECT_EQ(back->IsLost(), DD_OK);
  ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // Unlocking here ensures that the next refusal comes from lock_refused and not from a surface
  // still held.
  back->Unlock(desc.lpSurface);

  driver.lock_refused = true;
  // The changed driver acts on surfaces that already exist; no new chain is needed.
  platform_test_set_driver(driver);
  // Failure codes are negative HRESULTs, so this accepts any error and not one in particular.
  EXPECT_LT(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), 0);
  const PlatformCounters counters = platform_test_counters();
  // Refused calls count too: the wrong size, two locks while lost, the good one and the driver's
  // refusal make 5. The one flip failed, so it is counted but presents no frame.
  EXPECT_EQ(counters.lock_calls, 5);
  EXPECT_EQ(counters.flip_calls, 1);
  EXPECT_EQ(counters.restore_calls, 1);
  EXPECT_EQ(counters.presented_frames, 0);
}

TEST_F(DirectDrawTest, PresentedPicturesReadBackThroughTheirFormat) {
  // One pixel written as raw bytes of the format; what the screen shows.
  struct Case {
    PlatformFormat format;
    DWORD bpp;
    uint8_t bytes[4];
    uint32_t shown;
  };
  // Bytes are in memory order, lowest first: 0x00, 0x04 is the value 0x0400, green 32. Short
  // channels are widened to the full range, so 32 of 63 becomes 130, or 0x82, and 1 of 31 becomes
  // 8.
  const Case cases[] = {
      {PlatformFormat::rgb32, 32, {0x30, 0x20, 0x10, 0}, 0x102030},
      {PlatformFormat::bgr32, 32, {0x30, 0x20, 0x10, 0}, 0x302010},
      {PlatformFormat::rgb24, 24, {0x30, 0x20, 0x10}, 0x102030},
      {PlatformFormat::bgr24, 24, {0x30, 0x20, 0x10}, 0x302010},
      {PlatformFormat::rgb565, 16, {0x1F, 0xF8}, 0xFF00FF},  // red and blue full
      {PlatformFormat::rgb565, 16, {0x00, 0x04}, 0x008200},  // green 32 of 63
      {PlatformFormat::bgr565, 16, {0x01, 0x00}, 0x080000},  // red 1 of 31
      {PlatformFormat::rgb555, 16, {0xFF, 0x7F}, 0xFFFFFF},  // bit 15 unused
      {PlatformFormat::rgb555, 16, {0x00, 0x7C}, 0xFF0000},
      {PlatformFormat::bgr555, 16, {0x00, 0x7C}, 0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " " << std::hex << c.shown);
    TearDown();
    SetUp();
    PlatformDriver driver;
    (c.bpp == 32 ? driver.mode32 : c.bpp == 24 ? driver.mode24 : driver.mode16) = c.format;
    // Padding makes the pitch differ from the width in bytes, so a reader that ignored it would
    // miss the marked pixel.
    driver.extra_pitch = 4;
    full_screen(driver, c.bpp);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // At 32 bits the pitch is 2560 + 4 = 2564, and the last line starts at 479 * 2564 = 1228156.
    uint8_t* last_line = static_cast<uint8_t*>(desc.lpSurface) + 479 * desc.lPitch;
    std::memcpy(last_line + 639 * (c.bpp / 8), c.bytes, c.bpp / 8);  // the bottom-right pixel
    back->Unlock(desc.lpSurface);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    const PlatformFrame frame = platform_test_last_frame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(frame.pixels.back(), c.shown);
    // Nothing was written here, so the opposite corner must still be black; a pixel stored in the
    // wrong place could not pass both checks.
    EXPECT_EQ(frame.pixels[0], 0u);
    EXPECT_EQ(platform_test_counters().presented_frames, 1);
  }
}

TEST_F(DirectDrawTest, SurfacesHeldOverAResetStayLostButSafe) {
  PlatformDriver driver;
  full_screen(driver, 32);
  // The reset happens while the test still holds its interfaces, which must go on answering calls.
  platform_test_reset();
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  EXPECT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  // Unlike an ordinary loss, this one cannot be undone by Restore.
  EXPECT_LT(primary->Restore(), 0);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // A count of 0 means this was the last reference. The surface goes before the object that made
  // it.
  EXPECT_EQ(primary->Release(), 0u);
  EXPECT_EQ(ddraw->Release(), 0u);
  // Without this, TearDown would release the object a second time.
  ddraw = nullptr;
}

TEST_F(DirectDrawTest, FlipShowsEachBackBufferInTurn) {
  PlatformDriver driver;
  create(driver);
  ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 32), DD_OK);
  ASSERT_EQ(make_chain(2, &primary), DD_OK);
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
  // As a driver does, a flip hands the buffers' memory on instead of copying
  // it: the back buffer locks each of the chain's three blocks in turn.
  std::vector<void*> locked;
  // Three colours visit the three blocks, and the fourth shows the order starting again with the
  // first.
  for (uint32_t colour : {0x112233u, 0x445566u, 0x778899u, 0xAABBCCu}) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    *static_cast<uint32_t*>(desc.lpSurface) = colour;
    locked.push_back(desc.lpSurface);
    back->Unlock(desc.lpSurface);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The interface in back stays the same while the memory behind it changes, so the picture must
    // be checked after every flip.
    EXPECT_EQ(platform_test_last_frame().pixels[0], colour);
  }
  EXPECT_NE(locked[0], locked[1]);
  EXPECT_NE(locked[1], locked[2]);
  EXPECT_NE(locked[0], locked[2]);
  EXPECT_EQ(locked[3], locked[0]);
}

TEST_F(DirectDrawTest, WindowedBltStretchesIntoTheClientArea) {
  // A captioned window whose client area is 4 x 2 at screen position 13, 42.
  DestroyWindow(window);
  // The frame adds 3 pixels left, right and below and 22 above, so 6 and 25 leave a 4 x 2 client
  // area. Its origin is 10 + 3 = 13 and 20 + 22 = 42.
  window = make_window(WS_CAPTION | WS_SYSMENU, 10, 20, 4 + 6, 2 + 25);
  PlatformDriver driver;
  driver.desktop = PlatformFormat::rgb565;
  create(driver);
  ASSERT_EQ(make_windowed_primary(), DD_OK);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  LPDIRECTDRAWSURFACE offscreen = nullptr;
  // No pixel format is given, so the surface takes the desktop's 565, which is why the pixels are
  // written as 16-bit values.
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 2;
  desc.dwHeight = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  ASSERT_EQ(ddraw->CreateSurface(&desc, &offscreen, nullptr), DD_OK);
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  ASSERT_EQ(ddraw->CreateClipper(0, &clipper, nullptr), DD_OK);
  // The clipper follows the window and must be attached to the primary before the blit, since the
  // primary covers the whole desktop.
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

  DDSURFACEDESC lock{};
  lock.dwSize = sizeof lock;
  ASSERT_EQ(offscreen->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
  static_cast<uint16_t*>(lock.lpSurface)[0] = 0xF800;  // red
  static_cast<uint16_t*>(lock.lpSurface)[1] = 0x001F;  // blue
  offscreen->Unlock(lock.lpSurface);

  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, 13);
  EXPECT_EQ(origin.y, 42);
  // GetClientRect starts at 0, 0, so right and bottom are sizes. Blt on the primary needs screen
  // coordinates, hence the added origin.
  RECT target{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  RECT source{0, 0, 2, 1};
  ASSERT_EQ(primary->Blt(&target, offscreen, &source, DDBLT_WAIT, nullptr), DD_OK);
  const PlatformFrame frame = platform_test_last_frame();
  ASSERT_EQ(frame.width, 4);
  ASSERT_EQ(frame.height, 2);
  // The source doubles in both directions: each of its two pixels becomes a 2 x 2 square, so the
  // rows are identical.
  EXPECT_EQ(frame.pixels, (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0xFF, 0xFF, 0xFF0000, 0xFF0000,
                                                 0xFF, 0xFF}));
  // The clipper keeps the blit inside the window: a target twice as wide shows its left half.
  RECT wide{origin.x, origin.y, origin.x + 8, origin.y + 2};
  ASSERT_EQ(primary->Blt(&wide, offscreen, &source, DDBLT_WAIT, nullptr), DD_OK);
  // At 8 wide each source pixel covers 4 columns, and the window shows just the first 4, all red.
  // The parentheses make this eight copies of one value.
  EXPECT_EQ(platform_test_last_frame().pixels, (std::vector<uint32_t>(8, 0xFF0000)));
  offscreen->Release();
  clipper->Release();
}

}  // namespace
