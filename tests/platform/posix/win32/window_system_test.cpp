// Windows and input: the message queue's order and dispatch, the default
// window procedure, the key state, window geometry, the message box, the
// tick count, Escape after a number of pictures, and the exit hook.
#include "tests/platform/platform_fixture.h"

namespace {

using WindowTest = PlatformTest;

TEST_F(WindowTest, MessagesComeOutInTheOrderPostedOnePerPeek) {
  HWND window = make_window(WS_POPUP, 0, 0, 0, 0);
  ASSERT_NE(window, nullptr);
  // The paint is posted first and has to come out first: this queue does not hold it back behind
  // other messages.
  const UINT posted[] = {WM_PAINT, WM_ACTIVATEAPP, WM_KEYDOWN, WM_MOUSEMOVE};
  // The wParam differs from message to message, so the check after the dispatch also shows that
  // parameters stay with their message.
  for (UINT message : posted) ASSERT_TRUE(PostMessageA(window, message, message + 1, 0));
  EXPECT_EQ(platform_test_queued_messages(), 4);

  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));  // looked at, left in place
  for (UINT message : posted) {
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    DispatchMessageA(&msg);
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().message, message);
    EXPECT_EQ(seen().back().wParam, message + 1);
  }
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A move or paint posted while one of its kind waits is merged into it: 2000 posts leave two
// messages, and the key makes three. The move keeps its place at the head but takes the newest
// position, x = 999 from the last round.
TEST_F(WindowTest, MouseMovesAndPaintsWaitOnceEach) {
  HWND window = make_window(WS_POPUP, 0, 0, 0, 0);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(i, 1)));
    ASSERT_TRUE(PostMessageA(window, WM_PAINT, 0, 0));
  }
  ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1));  // still room after the flood
  EXPECT_EQ(platform_test_queued_messages(), 3);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(LOWORD(msg.lParam), 999);  // the latest position
}

TEST_F(WindowTest, DefaultProcessingTurnsCloseRequestsIntoCloseMessages) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<UINT> sent;  // to the window procedure, in order
  };
  // Bit 29 of a key message's lParam says that Alt is down; the 1 added in the table is the repeat
  // count.
  const LPARAM alt = LPARAM{1} << 29;
  const Case cases[] = {
      {"close command", WM_SYSCOMMAND, SC_CLOSE | 2, 0, {WM_CLOSE}},  // low bits: the system's
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, alt | 1, {WM_SYSCOMMAND, WM_CLOSE}},
      {"F4 without Alt", WM_SYSKEYDOWN, VK_F4, 1, {}},
      {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, 0, {}},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, 1, {}},
  };
  HWND window = make_window(WS_POPUP, 0, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what creating the window or the case before left in the record.
    seen().clear();
    // The follow-up messages are sent, not posted, so they have reached the window procedure when
    // this returns and no peek is needed. Alt+F4 arrives in two steps, first as a system command
    // and then as the close.
    EXPECT_EQ(DefWindowProcA(window, c.message, c.wParam, c.lParam), 0);
    std::vector<UINT> sent;
    for (const SeenMessage& message : seen()) sent.push_back(message.message);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(WindowTest, KeyStateIsDownNowOrPressedSinceTheLastPoll) {
  struct Case {
    const char* name;
    bool press, release;
    // The top bit says the key is down now, the lowest that it went down since the last poll, and
    // a poll clears the lowest. A held key thus reads 0x8001 and then 0x8000, a tapped one 1 and
    // then 0.
    SHORT first_poll, second_poll;
  };
  const Case cases[] = {
      {"untouched", false, false, 0, 0},
      {"held", true, false, static_cast<SHORT>(0x8001), static_cast<SHORT>(0x8000)},
      {"tapped between polls", true, true, 0x0001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Key state and queued messages from the case before must not leak into this one, so the
    // window is made after the reset.
    platform_test_reset();
    HWND window = make_window(WS_POPUP, 0, 0, 0, 0);
    if (c.press) platform_test_press_key(VK_ESCAPE);
    if (c.release) platform_test_release_key(VK_ESCAPE);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), c.first_poll);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), c.second_poll);
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
    MSG msg;
    // Polling leaves the queued key message in place. With both ends of the filter at WM_KEYDOWN,
    // a key-up from the tapped case cannot be returned instead.
    EXPECT_EQ(PeekMessageA(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE),
              c.press ? TRUE : FALSE);
    if (c.press) {
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
    }
  }
}

TEST_F(WindowTest, ClientAreaIsTheWindowLessTheFrameAdjustWindowRectAdds) {
  struct Case {
    const char* name;
    DWORD style;
    RECT adjusted;  // of 0, 0, 640, 480
  };
  const Case cases[] = {
      {"overlapped window", WS_OVERLAPPEDWINDOW, {-4, -23, 644, 484}},
      {"caption and system menu", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, {-3, -22, 643, 483}},
      {"popup", WS_POPUP | WS_VISIBLE, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RECT rect{0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRect(&rect, c.style, FALSE));
    EXPECT_EQ(rect.left, c.adjusted.left);
    EXPECT_EQ(rect.top, c.adjusted.top);
    EXPECT_EQ(rect.right, c.adjusted.right);
    EXPECT_EQ(rect.bottom, c.adjusted.bottom);
    // The adjusted rectangle gives the outer size: for the overlapped window 644 + 4 = 648 by 484
    // + 23 = 507, which leaves 640 by 480 inside. Its client area then starts at 50 + 4 = 54 and
    // 60 + 23 = 83 on the screen.
    HWND window = make_window(c.style, 50, 60, rect.right - rect.left, rect.bottom - rect.top);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window, &origin));
    EXPECT_EQ(origin.x, 50 - c.adjusted.left);
    EXPECT_EQ(origin.y, 60 - c.adjusted.top);
    const PlatformWindow created = platform_test_last_window();
    EXPECT_EQ(created.style, c.style);
    EXPECT_EQ(created.width, rect.right - rect.left);
    DestroyWindow(window);
  }
  // Metrics set by a test shape the frame.
  platform_test_set_metric(SM_CYCAPTION, 30);
  RECT rect{0, 0, 640, 480};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  // The top edge is the caption plus a frame of 4: 19 + 4 gave the -23 above, and 30 + 4 gives
  // -34.
  EXPECT_EQ(rect.top, -34);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(WindowTest, MessageBoxAnswersWhatWasScripted) {
  // Answers are used up in the order scripted, one per box. The third box below finds none left
  // and still returns IDYES, without waiting for a user.
  platform_test_script_message_box(IDNO);
  platform_test_script_message_box(IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Fullscreen Mode ?", "QUINTAVELL", MB_YESNO | MB_ICONQUESTION),
            IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "again", "QUINTAVELL", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "unscripted", "QUINTAVELL", MB_YESNO), IDYES);
  const PlatformMessageBox last = platform_test_last_message_box();
  EXPECT_EQ(last.text, "unscripted");
  EXPECT_EQ(last.caption, "QUINTAVELL");
  EXPECT_EQ(last.type, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(platform_test_counters().message_boxes, 3);
}

TEST_F(WindowTest, EscapeGoesDownAfterTheChosenPicture) {
  for (int after : {0, 1, 3}) {
    SCOPED_TRACE(after);
    // Starts each count from a clean state, so flips of the round before do not bring Escape down
    // early.
    platform_test_reset();
    HWND window = make_window(WS_POPUP, 0, 0, 0, 0);
    platform_test_escape_after(after);
    LPDIRECTDRAW ddraw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 32), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    LPDIRECTDRAWSURFACE primary = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    int flips = 0;
    // The key is polled before each flip, so flips counts the pictures shown before it went down;
    // for 0 the body never runs. The limit of 10 ends the loop if the key never comes.
    while (GetAsyncKeyState(VK_ESCAPE) == 0 && flips < 10) {
      primary->Flip(nullptr, DDFLIP_WAIT);
      ++flips;
    }
    EXPECT_EQ(flips, after);
    MSG msg;
    // The key press also has to arrive as a message, not only in the polled state.
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    primary->Release();
    ddraw->Release();
  }
}

TEST_F(WindowTest, TicksStartWhereSetAndSleepsAreRecorded) {
  // With true the count stands still, so the exact value can be compared, here 16 below the 32-bit
  // wrap. With false it runs on from the start value.
  platform_test_set_ticks(0xFFFFFFF0u, true);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  platform_test_set_ticks(1000, false);
  Sleep(0);
  Sleep(2);
  const DWORD later = GetTickCount();
  // The count must have moved by at least the 2 ms slept. The upper bound is a wide one, so a busy
  // machine does not fail the test.
  EXPECT_GE(later, 1002u);
  EXPECT_LT(later, 1000u + 60000u);
  // A sleep of 0 is recorded like any other.
  ASSERT_EQ(platform_test_sleep_count(), 2);
  EXPECT_EQ(platform_test_sleep_duration(0), 0u);
  EXPECT_EQ(platform_test_sleep_duration(1), 2u);
}

TEST_F(WindowTest, ExitProcessCallsTheHookInATest) {
  // Makes ExitProcess throw a PlatformExit that carries the status, so control comes back to the
  // catch below and the test program lives on.
  platform_test_throw_on_exit();
  try {
    ExitProcess(3);
  } catch (const PlatformExit& exit) {
    EXPECT_EQ(exit.status, 3u);
    return;
  }
}

}  // namespace
