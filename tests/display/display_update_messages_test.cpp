// The display window's messages: ending the program, refusing screen savers
// and power events, swallowing keys and mouse, following activation.
#include "tests/display/display_fixture.h"

namespace {

// Drives the window procedure with single messages, either by calling display_window_proc directly
// or by queueing input that display_update picks up. A display must be open first, since the
// procedure is given display_state.window and acts on that shared state. Where the program should
// end, the exit set up by fresh() throws PlatformExit instead of stopping the process, so the test
// can catch it and inspect what was closed beforehand.
struct MessageCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  uint8_t quit_allowed;
  bool ends;       // display closed, then ExitProcess(0)
  LRESULT result;  // when it does not end
  bool defaulted;  // handed on to DefWindowProcA (when it does not end)
};

TEST_F(DisplayTest, WindowProcedureAnswersEachMessageAsItsTableSays) {
  // Rows with extra bits check the masking. Windows uses the low four bits of a system command
  // itself, so 0xF142 must still count as SC_SCREENSAVE, 0xF140; a key of 0x11B must still count
  // as VK_ESCAPE, 0x1B.
  const MessageCase cases[] = {
      {"close", WM_CLOSE, 0, 1, true, 0, false},
      {"close not allowed", WM_CLOSE, 0, 0, false, 0, false},
      {"escape", WM_KEYDOWN, VK_ESCAPE, 1, true, 0, false},
      {"escape, low byte only", WM_KEYDOWN, 0x100 | VK_ESCAPE, 1, true, 0, false},
      {"escape not allowed", WM_KEYDOWN, VK_ESCAPE, 0, false, 0, false},
      {"another key is swallowed", WM_KEYDOWN, 'A', 1, false, 0, false},
      {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, 1, false, 0, false},
      {"screen saver, low bits set", WM_SYSCOMMAND, 0xF142, 1, false, 0, false},
      {"monitor power", WM_SYSCOMMAND, SC_MONITORPOWER, 1, false, 0, false},
      {"monitor power, low bits set", WM_SYSCOMMAND, SC_MONITORPOWER | 0xF, 1, false, 0, false},
      // Other commands get default processing, which turns SC_CLOSE into WM_CLOSE.
      {"system close", WM_SYSCOMMAND, SC_CLOSE, 1, true, 0, true},
      {"system close not allowed", WM_SYSCOMMAND, SC_CLOSE, 0, false, 0, true},
      {"power query", WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 1, false, BROADCAST_QUERY_DENY, false},
      {"power suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 1, false, BROADCAST_QUERY_DENY, false},
      {"mouse move", WM_MOUSEMOVE, 0, 1, false, 0, false},
      {"left button", WM_LBUTTONDOWN, 1, 1, false, 0, false},
      {"right button up", WM_RBUTTONUP, 0, 1, false, 0, false},
      {"wheel", WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, 1, false, 0, false},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ASSERT_EQ(open(PlatformDriver{}, 0), 1);
    display_allow_quit(c.quit_allowed);
    // Opening may already have reached the default procedure, so only calls made after this point
    // count.
    const int defaults_before = platform_test_counters().default_procedure_calls;
    if (c.ends) {
      try {
        display_window_proc(display_state.window, c.message, c.wparam, 0);
        // Reached only if the procedure returns, which means no exit took place.
        ADD_FAILURE() << "the program went on";
      } catch (const PlatformExit& exit) {
        EXPECT_EQ(exit.status, 0u);
      }
      // The exception leaves at the exit call, so null pointers here prove that the display was
      // closed before it.
      EXPECT_EQ(display_state.primary, nullptr);  // closed before the end
      EXPECT_EQ(display_state.ddraw, nullptr);
      EXPECT_EQ(platform_test_display_mode().bpp, 0);
    } else {
      EXPECT_EQ(display_window_proc(display_state.window, c.message, c.wparam, 0), c.result);
      EXPECT_NE(display_state.primary, nullptr);
      EXPECT_EQ(platform_test_counters().default_procedure_calls > defaults_before, c.defaulted);
    }
  }
}

// Going 0, 1, 0 covers both losing and regaining activation, so a flag that is only ever set or
// only ever cleared would fail.
TEST_F(DisplayTest, ActivationIsFollowed) {
  ASSERT_EQ(open(PlatformDriver{}, 0), 1);
  for (const WPARAM active : {0, 1, 0}) {
    EXPECT_EQ(display_window_proc(display_state.window, WM_ACTIVATEAPP, active, 0), 0);
    EXPECT_EQ(display_state.active, static_cast<int32_t>(active));
  }
}

TEST_F(DisplayTest, EscapePressedOnTheWindowEndsTheProgramFromTheUpdate) {
  ASSERT_EQ(open(PlatformDriver{}, 0), 1);
  while (platform_test_queued_messages() > 0) display_update(picture.data());
  // The queue was emptied first because display_update takes one message per call; otherwise the
  // key would wait behind the set-up messages and the single update below would not reach it.
  // display_allow_quit is not called, so this also relies on quitting being allowed after a fresh
  // opening.
  platform_test_press_key(VK_ESCAPE);
  try {
    display_update(picture.data());
    ADD_FAILURE() << "the program went on";
  } catch (const PlatformExit& exit) {
    EXPECT_EQ(exit.status, 0u);
  }
}

// A paint request copies the offscreen picture into a window; full screen has
// none, so nothing is blitted there.
TEST_F(DisplayTest, PaintPresentsTheOffscreenPictureOnlyInAWindow) {
  for (const int32_t windowed : {0, 1}) {
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    fresh();
    ASSERT_EQ(open(PlatformDriver{}, windowed), 1);
    // Taken after opening, so that blits made by the set-up are left out.
    const int blits = platform_test_counters().blt_calls;
    EXPECT_EQ(display_window_proc(display_state.window, WM_PAINT, 0, 0), 0);
    // windowed is 0 or 1 and so equals the number of blits expected.
    EXPECT_EQ(platform_test_counters().blt_calls - blits, windowed);
  }
}

}  // namespace
