// Setting the display up (full screen or windowed) and closing it again.
#include "display/display.h"

// Loads DirectDraw, creates a window and its surfaces, and picks the line converter that matches
// the screen. The options are stored in display_state first; display_open then goes through
// library, DirectDraw object, optional question, full-screen or windowed set-up, and pixel format.
// Each step uses what earlier ones left in display_state, so the order is fixed. display_close
// works backwards from the surfaces to the library.
DisplayState display_state;

namespace {

using DirectDrawCreateProc = HRESULT(WINAPI*)(GUID* driver, IDirectDraw** ddraw, IUnknown* outer);

// The depths asked for in turn, deepest first; no refresh rate is named.
constexpr DWORD display_depths[] = {32, 24, 16};
// Flipping chains tried in turn: triple-buffered, then double-buffered.
constexpr DWORD back_buffer_counts[] = {2, 1};

// The title doubles as the class name, which is why CreateWindowExA receives it twice. A null
// cursor leaves the class without one, as full screen wants.
void register_window_class(const char* title, UINT style, HCURSOR cursor) {
  WNDCLASSA window_class{};
  window_class.style = style;
  window_class.lpfnWndProc = display_window_proc;
  window_class.hCursor = cursor;
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = title;
  RegisterClassA(&window_class);
}

bool open_full_screen(const char* title) {
  DisplayState& state = display_state;
  register_window_class(title, 0, nullptr);
  SetCursor(nullptr);
  state.window =
      CreateWindowExA(0, title, title, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Shown, though exclusive mode would not need it on Windows itself: systems
  // that present the primary surface through its window (Wine) show nothing
  // for a hidden one. The window also takes the keyboard focus this way.
  ShowWindow(state.window, SW_SHOWNORMAL);
  // Exclusive mode has to be granted before the display mode is changed and a flipping chain is
  // built.
  if (FAILED(state.ddraw->SetCooperativeLevel(state.window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) {
    return false;
  }
  bool mode_set = false;
  for (DWORD depth : display_depths) {
    // The first accepted depth wins: a screen that refuses 32 and 24 bits at this size still opens
    // at 16.
    mode_set = SUCCEEDED(state.ddraw->SetDisplayMode(state.width, state.height, depth));
    if (mode_set) break;
  }
  if (!mode_set) return false;

  bool chain_built = false;
  for (DWORD count : back_buffer_counts) {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = count;
    description.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    chain_built = SUCCEEDED(state.ddraw->CreateSurface(&description, &state.primary, nullptr));
    if (chain_built) break;
  }
  if (!chain_built) return false;

  DDSCAPS back_buffer{};
  back_buffer.dwCaps = DDSCAPS_BACKBUFFER;
  // The back buffers were created together with the primary, so the one to draw on is fetched from
  // the chain, not created.
  return SUCCEEDED(state.primary->GetAttachedSurface(&back_buffer, &state.draw_surface));
}

// In a window the primary surface is the whole desktop, so frames are drawn on an offscreen
// surface of the Frame's size, and the clipper confines what is blitted to the primary to the
// window's visible area.
bool open_windowed(const char* title) {
  DisplayState& state = display_state;
  register_window_class(title, CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW));
  const WindowGeometry geometry =
      display_window_geometry(state.width, state.height, state.borderless);
  state.window =
      CreateWindowExA(0, title, title, geometry.style, geometry.x, geometry.y, geometry.width,
                      geometry.height, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(state.window, SW_SHOWNORMAL);
  if (FAILED(state.ddraw->SetCooperativeLevel(state.window, DDSCL_NORMAL))) return false;

  DDSURFACEDESC primary{};
  primary.dwSize = sizeof primary;
  primary.dwFlags = DDSD_CAPS;
  primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  if (FAILED(state.ddraw->CreateSurface(&primary, &state.primary, nullptr))) return false;

  // No pixel format given: the offscreen surface takes the desktop's.
  DDSURFACEDESC offscreen{};
  offscreen.dwSize = sizeof offscreen;
  offscreen.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  offscreen.dwWidth = static_cast<DWORD>(state.width);
  offscreen.dwHeight = static_cast<DWORD>(state.height);
  offscreen.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  if (FAILED(state.ddraw->CreateSurface(&offscreen, &state.offscreen, nullptr))) return false;

  // The order matters: || stops at the first failure, so the clipper exists before it is tied to
  // the window, and is tied before the primary uses it.
  if (FAILED(state.ddraw->CreateClipper(0, &state.clipper, nullptr)) ||
      FAILED(state.clipper->SetHWnd(0, state.window)) ||
      FAILED(state.primary->SetClipper(state.clipper))) {
    return false;
  }
  state.draw_surface = state.offscreen;
  return true;
}

}  // namespace

void display_configure(int32_t ask, const char* prompt, int32_t windowed, int32_t borderless) {
  DisplayState& state = display_state;
  state.ask_mode = static_cast<uint8_t>(ask);
  state.prompt_text = (prompt == nullptr || prompt[0] == '\0') ? "Fullscreen Mode ?" : prompt;
  // When asking, the earlier value stays until the answer in display_open replaces it.
  if (ask == 0) state.windowed = windowed;
  state.borderless = static_cast<uint8_t>(borderless);
}

void display_allow_quit(int32_t flag) { display_state.quit_allowed = static_cast<uint8_t>(flag); }

WindowGeometry display_window_geometry(int32_t width, int32_t height, uint8_t borderless) {
  RECT frame = {0, 0, width, height};
  // Grows the client rectangle to the outer size of a framed window; left and top turn negative,
  // hence the differences below. Both window kinds are centred by this outer size. If the frame
  // adds 8 to a width of 640, w is 648, and on a screen 1024 wide x is (1024 - 648) >> 1 = 188.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const int32_t w = frame.right - frame.left;
  const int32_t h = frame.bottom - frame.top;
  WindowGeometry geometry{};
  // Halved by an arithmetic shift: a window wider than the screen rounds toward minus infinity.
  geometry.x = (GetSystemMetrics(SM_CXSCREEN) - w) >> 1;
  // With h 7 more than the screen height this gives -7 >> 1 = -4, where a division by 2 would give
  // -3.
  geometry.y = (GetSystemMetrics(SM_CYSCREEN) - h) >> 1;
  if (borderless == 0) {
    geometry.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    geometry.width = w - 2;
    geometry.height = h - 2;
  } else {
    geometry.style = WS_POPUP | WS_VISIBLE;
    // Takes the frame off again, since a popup has none: with w = 648 and a dialog frame 3 wide,
    // 648 - 6 - 2 = 640. The height loses the caption too.
    geometry.width = w - 2 * GetSystemMetrics(SM_CXDLGFRAME) - 2;
    geometry.height = h - 2 * GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYCAPTION) - 2;
  }
  return geometry;
}

int32_t display_open(const char* title, int32_t width, int32_t height) {
  DisplayState& state = display_state;
  state.width = width;
  state.height = height;

  state.library = LoadLibraryA("ddraw.dll");
  if (state.library == nullptr) return 0;
  // Through void (*)(): the one function type that converts to any other without complaint.
  const auto create = reinterpret_cast<DirectDrawCreateProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(state.library, "DirectDrawCreate")));
  // The null driver stands for the active display driver. The null test comes first, so a missing
  // export is not called.
  if (create == nullptr || FAILED(create(nullptr, &state.ddraw, nullptr))) return 0;

  if (state.ask_mode == 1) {
    const int answer = MessageBoxA(nullptr, state.prompt_text, title, MB_YESNO | MB_ICONQUESTION);
    // Just No selects the window; Yes, or a message box that could not be shown, leads to full
    // screen.
    state.windowed = answer == IDNO ? 1 : 0;
  }
  if (!(state.windowed == 0 ? open_full_screen(title) : open_windowed(title))) return 0;

  // Read only after the set-up, because full screen may have changed the depth. DirectDraw
  // requires dwSize to be filled in beforehand.
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  // Without DDPF_RGB, as in palette modes, the channel masks carry no meaning, so there is nothing
  // to match.
  if (FAILED(state.primary->GetPixelFormat(&format)) || (format.dwFlags & DDPF_RGB) == 0) return 0;
  // The match is exact: 16 bits with masks 0xF800, 0x07E0 and 0x001F give display_convert_rgb565,
  // while a layout outside the table gives nullptr and makes display_open return 0.
  state.converter = display_choose_converter(format.dwRGBBitCount, format.dwRBitMask,
                                             format.dwGBitMask, format.dwBBitMask);
  return state.converter != nullptr ? 1 : 0;
}

// Pointers are tested because display_open may have stopped at an early step, and cleared so that
// a second call does not release them again.
void display_close() {
  DisplayState& state = display_state;
  if (state.windowed == 1 && state.offscreen != nullptr) {
    state.offscreen->Release();
    state.offscreen = nullptr;
  }
  if (state.primary != nullptr) {
    state.primary->Release();  // its back buffers go with it
    state.primary = nullptr;
  }
  if (state.ddraw != nullptr) {
    // The mode is restored while the window still holds exclusive access, which the next call
    // gives up.
    state.ddraw->RestoreDisplayMode();
    state.ddraw->SetCooperativeLevel(state.window, DDSCL_NORMAL);
    state.ddraw->Release();
    state.ddraw = nullptr;
  }
  DestroyWindow(state.window);
  if (state.library != nullptr) {
    // Comes after the Release calls, since their code lives in this library.
    FreeLibrary(state.library);
    state.library = nullptr;
  }
}
