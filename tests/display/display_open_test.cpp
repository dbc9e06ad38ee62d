// Opening the display: the depth and flipping-chain fallbacks, the failures,
// the optional question and the windowed geometry.
#include "tests/display/display_fixture.h"

namespace {

struct ModeCase {
  const char* name;
  // What the driver offers at 32, 24 and 16 bits; none means that depth is refused.
  PlatformFormat mode32, mode24, mode16;
  // Padding at the end of each surface line; a nonzero value catches copying that takes the pitch
  // to be width times pixel size.
  int extra_pitch;
  int bpp;               // the depth display_open ends up in
  PlatformFormat shown;  // the format of that mode
};

TEST_F(DisplayTest, FullScreenTakesTheDeepestModeAndShowsTheFrameInItsFormat) {
  const ModeCase cases[] = {
      {"rgb32", PlatformFormat::rgb32, PlatformFormat::rgb24, PlatformFormat::rgb565, 0, 32,
       PlatformFormat::rgb32},
      {"bgr32", PlatformFormat::bgr32, PlatformFormat::rgb24, PlatformFormat::rgb565, 0, 32,
       PlatformFormat::bgr32},
      {"rgb32 with padded lines", PlatformFormat::rgb32, PlatformFormat::none, PlatformFormat::none,
       12, 32, PlatformFormat::rgb32},
      {"rgb24 when 32 is refused", PlatformFormat::none, PlatformFormat::rgb24,
       PlatformFormat::rgb565, 0, 24, PlatformFormat::rgb24},
      {"bgr24 with padded lines", PlatformFormat::none, PlatformFormat::bgr24,
       PlatformFormat::rgb565, 3, 24, PlatformFormat::bgr24},
      {"rgb565 when 32 and 24 are refused", PlatformFormat::none, PlatformFormat::none,
       PlatformFormat::rgb565, 0, 16, PlatformFormat::rgb565},
      {"bgr565", PlatformFormat::none, PlatformFormat::none, PlatformFormat::bgr565, 0, 16,
       PlatformFormat::bgr565},
      {"rgb555", PlatformFormat::none, PlatformFormat::none, PlatformFormat::rgb555, 0, 16,
       PlatformFormat::rgb555},
      {"bgr555", PlatformFormat::none, PlatformFormat::none, PlatformFormat::bgr555, 2, 16,
       PlatformFormat::bgr555},
  };
  for (const ModeCase& mode : cases) {
    SCOPED_TRACE(mode.name);
    fresh();
    PlatformDriver driver;
    driver.mode32 = mode.mode32;
    driver.mode24 = mode.mode24;
    driver.mode16 = mode.mode16;
    driver.extra_pitch = mode.extra_pitch;
    // ASSERT leaves the whole test, so a case that fails to open also stops the cases after it.
    ASSERT_EQ(open(driver, 0), 1);
    const PlatformMode set = platform_test_display_mode();
    EXPECT_EQ(set.width, 640);
    EXPECT_EQ(set.height, 480);
    EXPECT_EQ(set.bpp, mode.bpp);
    EXPECT_EQ(platform_test_counters().message_boxes, 0);

    ASSERT_EQ(display_update(picture.data()), 1);
    const PlatformFrame shown = platform_test_last_frame();
    // The size is asserted first because the loop below indexes shown.pixels by the picture's own
    // pixel count.
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    int wrong = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
      // The expected value is the picture after the mode's loss of bits: in rgb565 a red of 0x87
      // keeps 0x10 and reads back as 0x84, while a green of 0x87 keeps 0x21 and reads back as
      // 0x86. The && evaluates wrong++ only on a mismatch, so every bad pixel is counted but just
      // the first three are printed.
      if (shown.pixels[i] != as_shown(picture[i], mode.shown) && wrong++ < 3) {
        ADD_FAILURE() << "pixel " << i << ": " << std::hex << shown.pixels[i] << " for "
                      << picture[i];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(DisplayTest, AChainOfOneBackBufferWillDoWhenTwoAreRefused) {
  PlatformDriver driver;
  driver.max_back_buffers = 1;
  ASSERT_EQ(open(driver, 0), 1);
  EXPECT_EQ(display_update(picture.data()), 1);
  EXPECT_EQ(platform_test_counters().flip_calls, 1);
  // Compared without as_shown because the default driver opens at 32 bits, where channels pass
  // unchanged. Index 12345 is row 19, column 185.
  EXPECT_EQ(platform_test_last_frame().pixels[12345], picture[12345]);
}

struct FailureCase {
  const char* name;
  PlatformDriver driver;
  int32_t windowed;
};

// Lets a table row state just its difference from the default driver. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture anything.
PlatformDriver driver_with(void (*change)(PlatformDriver&)) {
  PlatformDriver driver;
  change(driver);
  return driver;
}

// Each driver breaks one step and leaves the others at their defaults, so a 0 from open() can be
// traced to that step.
TEST_F(DisplayTest, OpeningFailsSilentlyAtTheFirstStepThatFails) {
  const FailureCase cases[] = {
      {"no depth accepted", driver_with([](PlatformDriver& d) {
         d.mode32 = d.mode24 = d.mode16 = PlatformFormat::none;
         d.mode8 = PlatformFormat::palette8;  // 8 bits is never asked for
       }),
       0},
      {"no flipping chain", driver_with([](PlatformDriver& d) { d.max_back_buffers = 0; }), 0},
      {"palette desktop in a window",
       driver_with([](PlatformDriver& d) { d.desktop = PlatformFormat::palette8; }), 1},
      {"no offscreen surface", driver_with([](PlatformDriver& d) { d.offscreen_refused = true; }),
       1},
      {"RGB masks of no converter", driver_with([](PlatformDriver& d) {
         // The 16-bit mode itself is accepted here, so opening gets past the choice of depth and
         // fails on the pixel format instead.
         d.mode32 = d.mode24 = PlatformFormat::none;
         d.mode16 = PlatformFormat::rgb444;
       }),
       0},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.name);
    fresh();
    EXPECT_EQ(open(failure.driver, failure.windowed), 0);
    EXPECT_EQ(display_state.converter, nullptr);
    EXPECT_EQ(platform_test_counters().message_boxes, 0);
  }
  // Reset again so the counter covers this one opening. The driver would accept 8 bits, so a
  // fourth attempt would show up as a count of 4.
  fresh();
  open(cases[0].driver, 0);
  EXPECT_EQ(platform_test_counters().set_display_mode_calls, 3);  // 32, 24 and 16 bits tried
}

struct ConfigureCase {
  int32_t ask;
  const char* prompt;
  int32_t windowed;
  int answer;  // scripted for the message box, or 0 for none
  int32_t now_windowed;
  const char* question;
};

// In the rows that ask, the setting is the opposite of the expected outcome, which proves that the
// answer overrides it: Yes gives full screen, No gives a window.
TEST_F(DisplayTest, TheQuestionDecidesWhenAskedAndTheSettingOtherwise) {
  const ConfigureCase cases[] = {
      {0, "", 0, 0, 0, "Fullscreen Mode ?"},
      {0, "", 1, 0, 1, "Fullscreen Mode ?"},
      {1, "", 0, IDNO, 1, "Fullscreen Mode ?"},
      {1, "Full screen, then?", 1, IDYES, 0, "Full screen, then?"},
  };
  for (const ConfigureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ask " << c.ask << " windowed " << c.windowed);
    fresh();
    if (c.answer != 0) platform_test_script_message_box(c.answer);
    // Called directly because the fixture's open() always passes 0 for the question.
    display_configure(c.ask, c.prompt, c.windowed, 0);
    // The text is stored by display_configure, before anything opens and even when the question
    // will not be asked.
    EXPECT_STREQ(display_state.prompt_text, c.question);
    ASSERT_EQ(display_open("QUINTAVELL", 640, 480), 1);
    EXPECT_EQ(display_state.windowed, c.now_windowed);
    // A depth of 0 means no display mode was set, as expected in a window.
    EXPECT_EQ(platform_test_display_mode().bpp, c.now_windowed ? 0 : 32);
    // ask is 0 or 1, so it doubles as the expected number of boxes.
    EXPECT_EQ(platform_test_counters().message_boxes, c.ask);
    if (c.ask == 1) {
      const PlatformMessageBox box = platform_test_last_message_box();
      EXPECT_EQ(box.text, c.question);
      EXPECT_EQ(box.caption, "QUINTAVELL");
      EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
      EXPECT_TRUE(box.owner_null);
    }
  }
}

struct GeometryCase {
  const char* name;
  int32_t borderless;
  int screen_width, screen_height;
  PlatformWindow window;
};

// The stand-in's frames: WS_OVERLAPPEDWINDOW widens 640 x 480 by a sizing frame
// of 4 on each side and a caption of 19 to 648 x 507.
TEST_F(DisplayTest, TheWindowIsCentredAndSizedFromTheOverlappedRectangle) {
  const DWORD decorated = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Only this style contains WS_VISIBLE; the decorated one lacks it, so `visible` checks there
  // that the window was shown all the same.
  const DWORD borderless = WS_POPUP | WS_VISIBLE;
  // Both styles are centred from the 648 x 507 rectangle: (1024 - 648) >> 1 is 188 and (768 - 507)
  // >> 1 is 130. The borderless window therefore keeps 188, 130, although centring its own 640 x
  // 480 would give 192, 144. Its size takes off both frames and the caption, 648 - 8 and 507 - 8 -
  // 19.
  const GeometryCase cases[] = {
      {"two pixels less than the rectangle",
       0,
       1024,
       768,
       {decorated, 188, 130, 646, 505, true, "QUINTAVELL"}},
      {"borderless: without dialog frames and caption",
       1,
       1024,
       768,
       {borderless, 188, 130, 640, 480, true, "QUINTAVELL"}},
      // (647 - 648) >> 1 is -1 and (500 - 507) >> 1 is -4: rounded toward minus infinity.
      {"a screen smaller than the window",
       0,
       647,
       500,
       {decorated, -1, -4, 646, 505, true, "QUINTAVELL"}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // The metrics must be set before open(), which computes the position from them.
    platform_test_set_metric(SM_CXSCREEN, c.screen_width);
    platform_test_set_metric(SM_CYSCREEN, c.screen_height);
    ASSERT_EQ(open(PlatformDriver{}, 1, c.borderless), 1);
    const PlatformWindow window = platform_test_last_window();
    EXPECT_EQ(window.style, c.window.style);
    EXPECT_EQ(window.x, c.window.x);
    EXPECT_EQ(window.y, c.window.y);
    EXPECT_EQ(window.width, c.window.width);
    EXPECT_EQ(window.height, c.window.height);
    EXPECT_EQ(window.visible, c.window.visible);
    EXPECT_STREQ(window.title, c.window.title);
    EXPECT_EQ(platform_test_display_mode().bpp, 0);  // the desktop keeps its mode
  }
}

// The popup is created with no size and without WS_VISIBLE, yet must end up shown.
TEST_F(DisplayTest, FullScreenWindowIsAShownPopupAndClosingRestoresTheMode) {
  ASSERT_EQ(open(PlatformDriver{}, 0), 1);
  const PlatformWindow window = platform_test_last_window();
  EXPECT_EQ(window.style, static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(window.width, 0);
  EXPECT_EQ(window.height, 0);
  EXPECT_TRUE(window.visible);
  // Closing has to clear the pointers as well as restore the mode, so that display_state holds
  // nothing stale.
  display_close();
  EXPECT_EQ(display_state.ddraw, nullptr);
  EXPECT_EQ(display_state.primary, nullptr);
  EXPECT_EQ(display_state.library, nullptr);
  EXPECT_EQ(platform_test_display_mode().bpp, 0);
}

}  // namespace
