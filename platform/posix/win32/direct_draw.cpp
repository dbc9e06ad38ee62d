// Emulated DirectDraw: the DirectDraw object, surfaces in memory (flipping
// chains, offscreen surfaces, stretching blits) and clippers. Which modes and
// chains the driver offers comes from the settings' PlatformDriver.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/posix/stand_in.h"
#include "platform/posix/video_memory.h"
#include "platform/posix/video/video.h"

using namespace stand_in;

namespace {

// The three types are declared ahead because the lists below hold pointers to them, while their
// own Release methods in turn need the lists.
struct Clipper;
struct Surface;

struct DirectDraw;

// Every object made and not yet released. A reset retires them all: their
// pixels are freed, but the objects stay valid for callers that still hold
// them (lost for good, never deleted). The lists are never destroyed, so
// what they hold stays reachable until the process ends.
std::vector<Surface*>& live_surfaces = *new std::vector<Surface*>;
std::vector<Clipper*>& live_clippers = *new std::vector<Clipper*>;
std::vector<DirectDraw*>& live_objects = *new std::vector<DirectDraw*>;
std::vector<IUnknown*>& retired_objects = *new std::vector<IUnknown*>;

// The cooperative level and the mode, shared by every DirectDraw object
// as the one screen is.
HWND cooperative_window = nullptr;
// Decides how a picture reaches the screen: in exclusive mode Flip presents it, otherwise a Blt
// onto the primary surface does. Flipping chains can be created only while this is true.
bool exclusive = false;
// All zeros, together with a format of none, means that no mode is set and the desktop's size and
// format apply.
PlatformMode current_mode{0, 0, 0};
PlatformFormat current_mode_format = PlatformFormat::none;

constexpr int largest_offscreen_side = 8192;  // beyond any screen of the time

// QueryInterface of every object here: itself for IUnknown and its own interface.
template <typename Object>
HRESULT answer_query(Object* object, REFIID asked, const GUID& own, void** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The identifiers are compared by value, all 16 bytes, so a caller's own copy of one matches
  // too.
  if (std::memcmp(&asked, &IID_IUnknown, sizeof(GUID)) != 0 &&
      std::memcmp(&asked, &own, sizeof(GUID)) != 0)
    return E_NOINTERFACE;
  // The pointer handed out counts as a reference of its own, which the caller must release. A
  // refused query adds none and leaves null in *out.
  object->AddRef();
  *out = object;
  return S_OK;
}

// The pointer is compared as an address and never followed, so this can be asked about one whose
// object may already be deleted.
template <typename Object>
bool listed(const std::vector<Object*>& list, const void* object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

template <typename Object>
void unlist(std::vector<Object*>& list, Object* object) {
  list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

// The start of every Release: true when this was the last reference and the
// object is still listed, which takes it off its list for the caller to tear
// down; false while references remain, or when a reset has already retired
// the object (it is then left alone, its count at 0).
template <typename Object>
bool last_release(ULONG* references, std::vector<Object*>& list, Object* object) {
  // The count goes down before the list is searched, so a retired object's references still count
  // down. Its last Release returns 0 without a teardown.
  if (--*references > 0 || !listed(list, object)) return false;
  unlist(list, object);
  return true;
}

// Names the window whose client area limits a Blt. It starts with one reference, the creator's,
// and each surface it is attached to adds another, so it outlives the creator's Release while a
// surface still uses it.
struct Clipper final : IDirectDrawClipper {
  ULONG references = 1;
  HWND window = nullptr;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return answer_query(this, riid, IID_IDirectDrawClipper, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (!last_release(&references, live_clippers, this)) return references;
    delete this;
    return 0;
  }
  HRESULT STDMETHODCALLTYPE GetHWnd(HWND* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = window;
    return DD_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHWnd(DWORD, HWND hWnd) override {
    // Null is accepted and takes the window away, after which Blt limits its output to the surface
    // alone.
    if (hWnd && !window_find(hWnd)) return DDERR_INVALIDPARAMS;
    window = hWnd;
    return DD_OK;
  }
};

// The client area of a window in screen co-ordinates.
RECT screen_client_rect(HWND window) {
  // Both start at zero so that a call which writes nothing leaves an empty rectangle, not stray
  // values.
  RECT client{0, 0, 0, 0};
  POINT origin{0, 0};
  GetClientRect(window, &client);
  ClientToScreen(window, &origin);
  // A client rectangle starts at 0,0, so its right and bottom are its width and height. A 320 by
  // 200 client area at 100,50 on the screen gives 100,50 to 420,250.
  return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

// Rectangles that do not meet give one of zero size, never an inverted one: spans 0 to 100 and 150
// to 200 first give left 150 and right 100, and right is then raised to 150. Blt's loops therefore
// run zero times.
RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Inverted rectangles count as empty too, which lets Blt and Lock turn both kinds away with one
// test.
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A block of pixels with its size and format, alone or as a link of a flipping chain. In a chain
// the front has next set and front null, while each back buffer has front set; Flip and Release
// tell them apart by this. The chain owns one reference to each back buffer, dropped when the
// front is torn down.
struct Surface final : IDirectDrawSurface {
  ULONG references = 1;
  DWORD caps = 0;
  int width = 0, height = 0, pitch = 0;
  PlatformFormat format = PlatformFormat::none;
  VideoMemory memory;  // made once with the surface; a flip swaps it with the next
  // While this is set, Lock and Blt refuse the surface, and so does Flip for its chain. Restore
  // clears it unless the surface is retired.
  bool lost = false;
  // There is one lock at a time, not a count. Lock gives out a pointer into the memory, so Blt and
  // Flip refuse to run until Unlock.
  bool locked = false;
  bool retired = false;      // by a reset: lost for good
  Surface* next = nullptr;   // flipping chain: the front holds the first back buffer, and so on
  Surface* front = nullptr;  // back buffers: the front of their chain
  // Holds a reference, taken in SetClipper and dropped when the clipper is replaced or the surface
  // is torn down.
  Clipper* clipper = nullptr;

  Surface(DWORD surface_caps, int w, int h, PlatformFormat f)
      : caps(surface_caps), width(w), height(h), format(f) {
    int bytes = format_info(f).bytes;
    // Five pixels of 3 bytes take 15 bytes, which rounds up to 16 before the driver's extra pitch
    // is added. Code that walks the lines must step by pitch, not by width times bytes.
    pitch =
        (w * bytes + 3) / 4 * 4 + stand_in_settings().driver.extra_pitch;  // lines start on 4 bytes
    memory = VideoMemory(static_cast<size_t>(pitch) * h);
    live_surfaces.push_back(this);
  }

  // Looks from this surface towards the back, so it covers the whole chain only when called on the
  // front, as Flip does.
  bool in_chain_lost() const {
    for (const Surface* s = this; s; s = s->next)
      if (s->lost) return true;
    return false;
  }

  // Overwrites the whole record, so callers check its dwSize first. The pointer member is marked
  // valid only when pixels are given: Lock passes them, GetSurfaceDesc passes null.
  void describe(DDSURFACEDESC* desc, void* pixels) const {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT |
                    (pixels ? DDSD_LPSURFACE : 0);
    desc->dwWidth = width;
    desc->dwHeight = height;
    desc->lPitch = pitch;
    desc->lpSurface = pixels;
    format_describe(format, &desc->ddpfPixelFormat);
    desc->ddsCaps.dwCaps = caps;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return answer_query(this, riid, IID_IDirectDrawSurface, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (!last_release(&references, live_surfaces, this)) return references;
    if (next && !front) {  // the front releases its chain's own references
      // The links are cleared before each Release; otherwise a back buffer with its front cleared
      // but next still set would pass for a front and release the rest a second time. The
      // following surface is read first because Release may delete this one. A back buffer the
      // caller still holds lives on as a single surface.
      for (Surface* s = next; s;) {
        Surface* following = s->next;
        s->next = nullptr;
        s->front = nullptr;
        s->Release();
        s = following;
      }
    }
    if (clipper) clipper->Release();
    delete this;
    return 0;
  }

  HRESULT STDMETHODCALLTYPE Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface,
                                LPRECT lpSrcRect, DWORD, LPDDBLTFX) override;

  // The surfaces keep their places and only their memory moves, so the caller's pointers stay good
  // but show other pixels. With memory A, B, C from front to back, the first swap gives B, A, C
  // and the second B, C, A.
  HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE override_target, DWORD) override {
    ++stand_in_counters().flip_calls;
    // Only the front of a chain can flip: a single surface has no next, and a back buffer has its
    // front set.
    if (!next || front) return DDERR_NOTFLIPPABLE;
    // The one override accepted is the first back buffer, which is what a null override shows as
    // well.
    if (override_target && override_target != next) return DDERR_INVALIDPARAMS;
    if (in_chain_lost()) return DDERR_SURFACELOST;
    // A locked buffer's memory must not move to another surface while the caller is writing
    // through the pointer from Lock.
    for (Surface* s = this; s; s = s->next)
      if (s->locked) return DDERR_SURFACEBUSY;
    // Each buffer moves one place to the front; the old front goes to the back.
    for (Surface* s = this; s->next; s = s->next) s->memory.swap(s->next->memory);
    present(cooperative_window, memory.data(), pitch, 0, 0, width, height, format, true);
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS lpDDSCaps,
                                               LPDIRECTDRAWSURFACE* out) override {
    if (!lpDDSCaps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // The next link is the answer, so asking a back buffer gives the one behind it, and the last
    // in the chain answers DDERR_NOTFOUND.
    if (!(lpDDSCaps->dwCaps & DDSCAPS_BACKBUFFER) || !next) return DDERR_NOTFOUND;
    next->AddRef();
    *out = next;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT out) override {
    // The caller must set dwSize before the call; the record is an input in that respect.
    if (!out || out->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
    format_describe(format, out);
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC out) override {
    if (!out || out->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    describe(out, nullptr);
    return DD_OK;
  }

  // Reports this surface alone, whereas Flip fails when any surface of the chain is lost.
  HRESULT STDMETHODCALLTYPE IsLost() override { return lost ? DDERR_SURFACELOST : DD_OK; }

  HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC out, DWORD, HANDLE) override {
    ++stand_in_counters().lock_calls;
    if (!out || out->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    if (lost) return DDERR_SURFACELOST;
    if (stand_in_settings().driver.lock_refused || locked) return DDERR_SURFACEBUSY;
    uint8_t* pixels = memory.data();
    // Without a rectangle the pointer is to the first pixel. With one it is to the rectangle's top
    // left: at 4 bytes a pixel and a pitch of 2560, left 10 and top 2 give 2 * 2560 + 40 = 5160
    // bytes in. The rectangle must lie wholly inside the surface.
    if (rect) {
      if (rect->left < 0 || rect->top < 0 || rect->right > width || rect->bottom > height ||
          empty(*rect))
        return DDERR_INVALIDRECT;
      pixels += static_cast<size_t>(rect->top) * pitch + rect->left * format_info(format).bytes;
    }
    // Set only after every check has passed, so a refused Lock needs no Unlock.
    locked = true;
    describe(out, pixels);
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE Restore() override {
    ++stand_in_counters().restore_calls;
    // Must come before the loop, because a retired surface's memory has been given up and its lost
    // mark has to stay.
    if (retired) return DDERR_GENERIC;
    // Restoring the front restores its whole chain. Surfaces that were not lost keep their pixels.
    for (Surface* s = this; s; s = s->next) {
      if (s->lost) std::memset(s->memory.data(), 0, s->memory.size());  // lost contents are gone
      s->lost = false;
    }
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) override {
    if (lpDDClipper && !listed(live_clippers, lpDDClipper)) return DDERR_INVALIDOBJECT;
    Clipper* attached = static_cast<Clipper*>(lpDDClipper);
    // The new reference is taken before the old one is dropped. If the same clipper is set again
    // and this surface holds its last reference, the count goes 1, 2, 1; the other way round it
    // would reach 0 and the clipper would be deleted.
    if (attached) attached->AddRef();
    if (clipper) clipper->Release();
    clipper = attached;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE Unlock(LPVOID) override {
    if (!locked) return DDERR_NOTLOCKED;
    locked = false;
    return DD_OK;
  }
};

// Nearest-pixel stretch of the source rectangle onto the destination
// rectangle, written only where the destination is visible.
HRESULT STDMETHODCALLTYPE Surface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface,
                                       LPRECT lpSrcRect, DWORD, LPDDBLTFX) {
  ++stand_in_counters().blt_calls;
  if (!lpDDSrcSurface) return DDERR_INVALIDPARAMS;  // no colour fills
  // Checked before the cast, so that a pointer to a released or retired surface is refused without
  // being read.
  if (!listed(live_surfaces, lpDDSrcSurface)) return DDERR_INVALIDOBJECT;
  Surface* source = static_cast<Surface*>(lpDDSrcSurface);
  if (lost || source->lost) return DDERR_SURFACELOST;
  if (locked || source->locked) return DDERR_SURFACEBUSY;
  // Pixels are copied byte for byte with no conversion, so both surfaces must share a format.
  if (source->format != format) return DDERR_INVALIDPIXELFORMAT;
  RECT from = lpSrcRect ? *lpSrcRect : RECT{0, 0, source->width, source->height};
  RECT to = lpDestRect ? *lpDestRect : RECT{0, 0, width, height};
  // The source must lie inside its surface, but the destination may hang over the edges; that part
  // is clipped below.
  if (empty(from) || empty(to) || from.left < 0 || from.top < 0 || from.right > source->width ||
      from.bottom > source->height)
    return DDERR_INVALIDRECT;
  RECT visible = intersect(to, RECT{0, 0, width, height});
  // The window's rectangle is in screen co-ordinates, so the surface's own co-ordinates are taken
  // to be the screen's, as they are for the primary.
  if (clipper && clipper->window) visible = intersect(visible, screen_client_rect(clipper->window));
  int bytes = format_info(format).bytes;
  // Taken from the whole rectangles, not the visible part, so clipping hides pixels without
  // changing the scale. They are 64 bits wide so that the products below do not overflow.
  int64_t from_w = from.right - from.left, from_h = from.bottom - from.top;
  int64_t to_w = to.right - to.left, to_h = to.bottom - to.top;
  for (LONG y = visible.top; y < visible.bottom; ++y) {
    LONG sy = from.top + static_cast<LONG>((y - to.top) * from_h / to_h);
    const uint8_t* source_line = source->memory.data() + static_cast<size_t>(sy) * source->pitch;
    uint8_t* line = memory.data() + static_cast<size_t>(y) * pitch;
    for (LONG x = visible.left; x < visible.right; ++x) {
      LONG sx = from.left + static_cast<LONG>((x - to.left) * from_w / to_w);
      std::memcpy(line + x * bytes, source_line + sx * bytes, bytes);
    }
  }
  // A blit onto the screen in windowed mode is what the window shows.
  if ((caps & DDSCAPS_PRIMARYSURFACE) && !exclusive && !empty(visible)) {
    // The clipper's window comes first, then the cooperative one. present gets the position
    // relative to the client area: visible.left 110 in a window whose client starts at 100 becomes
    // 10. With no window the screen position is passed as it is.
    HWND window = clipper && clipper->window ? clipper->window : cooperative_window;
    RECT client = window ? screen_client_rect(window) : RECT{0, 0, 0, 0};
    present(window, memory.data() + static_cast<size_t>(visible.top) * pitch + visible.left * bytes,
            pitch, visible.left - client.left, visible.top - client.top,
            visible.right - visible.left, visible.bottom - visible.top, format, false);
  }
  return DD_OK;
}

// Finds the format by describing each one in turn and comparing flags, bit count and the three
// colour masks; the first match wins. The loop relies on the enumerators from rgb32 to palette8
// being consecutive. A return of none makes CreateSurface fail with DDERR_INVALIDPIXELFORMAT.
PlatformFormat format_of_description(const DDPIXELFORMAT& wanted) {
  for (int f = static_cast<int>(PlatformFormat::rgb32); f <= static_cast<int>(PlatformFormat::palette8); ++f) {
    DDPIXELFORMAT offered;
    format_describe(static_cast<PlatformFormat>(f), &offered);
    if (offered.dwFlags == wanted.dwFlags && offered.dwRGBBitCount == wanted.dwRGBBitCount &&
        offered.dwRBitMask == wanted.dwRBitMask && offered.dwGBitMask == wanted.dwGBitMask &&
        offered.dwBBitMask == wanted.dwBBitMask)
      return static_cast<PlatformFormat>(f);
  }
  return PlatformFormat::none;
}

struct DirectDraw final : IDirectDraw {
  ULONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return answer_query(this, riid, IID_IDirectDraw, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (!last_release(&references, live_objects, this)) return references;
    // Runs before the delete and ends the mode for every DirectDraw object, since the mode is
    // shared.
    RestoreDisplayMode();
    delete this;
    return 0;
  }

  HRESULT STDMETHODCALLTYPE CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* out,
                                          IUnknown* outer) override {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    Clipper* clipper = new Clipper;
    live_clippers.push_back(clipper);
    *out = clipper;
    return DD_OK;
  }

  // Makes either the primary surface, with its back buffers if asked, or an offscreen surface;
  // other caps are refused. On failure *out is null, and the checks all come before the first
  // allocation, so nothing has to be undone.
  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out,
                                          IUnknown* outer) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || outer || !(desc->dwFlags & DDSD_CAPS))
      return DDERR_INVALIDPARAMS;
    const PlatformDriver& driver = stand_in_settings().driver;
    DWORD caps = desc->ddsCaps.dwCaps;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
      // The primary takes its size and format from the mode or the desktop, so a caller who gives
      // them is refused.
      if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
      // There is one primary at a time, across all DirectDraw objects. The old one must be fully
      // released before another can be made, for instance after a mode change.
      for (Surface* s : live_surfaces)
        if (s->caps & DDSCAPS_PRIMARYSURFACE) return DDERR_PRIMARYSURFACEALREADYEXISTS;
      // A mode counts only in exclusive mode; otherwise the primary covers the desktop in the
      // desktop's format.
      bool in_mode = exclusive && current_mode_format != PlatformFormat::none;
      int width = in_mode ? current_mode.width : GetSystemMetrics(SM_CXSCREEN);
      int height = in_mode ? current_mode.height : GetSystemMetrics(SM_CYSCREEN);
      PlatformFormat format = in_mode ? current_mode_format : driver.desktop;
      int back_buffers = 0;
      if (caps & DDSCAPS_FLIP) {
        if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) ||
            desc->dwBackBufferCount < 1)
          return DDERR_INVALIDPARAMS;
        if (!exclusive) return DDERR_NOEXCLUSIVEMODE;
        // Compared unsigned before the cast below, so a huge count is refused and cannot turn
        // negative.
        if (desc->dwBackBufferCount > static_cast<DWORD>(driver.max_back_buffers))
          return DDERR_OUTOFVIDEOMEMORY;
        back_buffers = static_cast<int>(desc->dwBackBufferCount);
        caps |= DDSCAPS_FRONTBUFFER;
      }
      Surface* primary = new Surface(caps, width, height, format);
      Surface* last = primary;
      for (int n = 0; n < back_buffers; ++n) {
        // Only the first back buffer carries DDSCAPS_BACKBUFFER. A count of 2 gives primary, back
        // buffer with the flag, back buffer without it, both pointing to the primary as their
        // front.
        DWORD back_caps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                          (n == 0 ? DDSCAPS_BACKBUFFER : 0);
        last->next = new Surface(back_caps, width, height, format);
        last->next->front = primary;
        last = last->next;
      }
      *out = primary;
      return DD_OK;
    }
    if (caps & DDSCAPS_OFFSCREENPLAIN) {
      // Both sizes must be given, each from 1 to 8192. The limit also keeps the casts to int and
      // the pitch calculation in range.
      if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
          desc->dwWidth < 1 || desc->dwHeight < 1 || desc->dwWidth > largest_offscreen_side ||
          desc->dwHeight > largest_offscreen_side)
        return DDERR_INVALIDPARAMS;
      if (driver.offscreen_refused) return DDERR_OUTOFVIDEOMEMORY;
      // Without a pixel format the surface gets the screen's present one, which lets it be blitted
      // to a primary of that format.
      PlatformFormat format = screen_format();
      if (desc->dwFlags & DDSD_PIXELFORMAT) format = format_of_description(desc->ddpfPixelFormat);
      if (format == PlatformFormat::none) return DDERR_INVALIDPIXELFORMAT;
      *out = new Surface(caps, static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight),
                         format);
      return DD_OK;
    }
    return DDERR_INVALIDCAPS;
  }

  // Goes back to having no mode. Surfaces already made keep their size and format, and the
  // cooperative level is untouched.
  HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override {
    current_mode = PlatformMode{0, 0, 0};
    current_mode_format = PlatformFormat::none;
    return DD_OK;
  }

  // Exclusive with full screen (0x11) and normal alone (0x08) pass. Exclusive alone (0x10), all
  // three (0x19) and none of them (0) are refused.
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD flags) override {
    bool wants_exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    bool wants_fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
    bool wants_normal = (flags & DDSCL_NORMAL) != 0;
    // Exclusive and full screen go together, with a window; normal excludes them.
    if (wants_exclusive != wants_fullscreen || wants_exclusive == wants_normal)
      return DDERR_INVALIDPARAMS;
    // Normal level may go without a window, exclusive may not.
    if ((wants_exclusive || hWnd) && !window_find(hWnd)) return DDERR_INVALIDPARAMS;
    // Must run before cooperative_window is replaced, as it is the old window that has to leave
    // full screen.
    if (exclusive && !wants_exclusive && window_video(cooperative_window))
      video().set_fullscreen(window_video(cooperative_window), false);
    exclusive = wants_exclusive;
    cooperative_window = hWnd;
    if (exclusive && window_video(hWnd)) video().set_fullscreen(window_video(hWnd), true);
    return DD_OK;
  }

  // Only records the mode: a primary made afterwards picks it up, existing surfaces do not change.
  // A depth the driver lacks, or one not listed here such as 15, gives the format none and so
  // DDERR_INVALIDMODE.
  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override {
    ++stand_in_counters().set_display_mode_calls;
    const PlatformDriver& driver = stand_in_settings().driver;
    PlatformFormat format = bpp == 32   ? driver.mode32
                            : bpp == 24 ? driver.mode24
                            : bpp == 16 ? driver.mode16
                            : bpp == 8  ? driver.mode8
                                        : PlatformFormat::none;
    if (format == PlatformFormat::none || width < 1 || height < 1 ||
        width > static_cast<DWORD>(driver.max_mode_width) ||
        height > static_cast<DWORD>(driver.max_mode_height))
      return DDERR_INVALIDMODE;
    current_mode =
        PlatformMode{static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)};
    current_mode_format = format;
    return DD_OK;
  }
};

}  // namespace

HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
  if (!lplpDD) return DDERR_INVALIDPARAMS;
  *lplpDD = nullptr;
  if (lpGUID || pUnkOuter) return DDERR_INVALIDPARAMS;
  if (!video().start()) return DDERR_GENERIC;
  DirectDraw* ddraw = new DirectDraw;
  // Listing the object is what lets its last Release delete it.
  live_objects.push_back(ddraw);
  *lplpDD = ddraw;
  return DD_OK;
}

// The pixels stay allocated, and callers learn of the loss from DDERR_SURFACELOST. Restore then
// clears the pixels and the mark.
void stand_in::surfaces_lose_all() {
  for (Surface* s : live_surfaces) s->lost = true;
}

void stand_in::direct_draw_clear() {
  for (Surface* s : live_surfaces) {
    // Both marks are needed: lost makes Lock, Blt and Flip stop before they touch the freed
    // memory, and retired keeps Restore from undoing that.
    s->retired = s->lost = true;
    s->memory = VideoMemory();
  }
  // The pointers are saved before the lists are cleared. From then on last_release no longer finds
  // these objects and does not delete them.
  retired_objects.insert(retired_objects.end(), live_surfaces.begin(), live_surfaces.end());
  retired_objects.insert(retired_objects.end(), live_clippers.begin(), live_clippers.end());
  retired_objects.insert(retired_objects.end(), live_objects.begin(), live_objects.end());
  live_surfaces.clear();
  live_clippers.clear();
  live_objects.clear();
  cooperative_window = nullptr;
  exclusive = false;
  current_mode = PlatformMode{0, 0, 0};
  current_mode_format = PlatformFormat::none;
}

PlatformMode stand_in::display_mode() { return current_mode; }

// The format follows the mode as soon as one is set, whatever the cooperative level, and falls
// back to the desktop's.
PlatformFormat stand_in::screen_format() {
  return current_mode_format != PlatformFormat::none ? current_mode_format
                                                     : stand_in_settings().driver.desktop;
}
