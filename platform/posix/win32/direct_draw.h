// Emulated DirectDraw: a driver whose capabilities the test controls (or
// QUINTAVELL_MODES) choose, surfaces in any of the eight RGB formats or an
// 8-bit palette format, flipping chains, offscreen surfaces, stretching
// blits and clippers. Presented pictures go to the video back end's window
// (none with QUINTAVELL_VIDEO=headless) and are kept for read-back.
//
// The records are the published ones, member for member; with 64-bit
// pointers DDSURFACEDESC is larger than its 108 bytes on 32-bit Windows, so
// callers set dwSize = sizeof(DDSURFACEDESC). DDPIXELFORMAT is 32 bytes.
#pragma once

#include "base_types.h"

// The reference counting that every interface here builds on. Objects are created with one
// reference belonging to the caller, and each successful QueryInterface or AddRef needs a matching
// Release.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  // Protected so that nobody can delete an object through its interface; its life ends through
  // Release. It is not virtual, so it adds no entries to the table of virtual methods, and the
  // implementing types are final because they delete themselves.
  ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

typedef struct _DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;

typedef struct _DDSCAPS {
  DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

// Eight members of 4 bytes make up its 32 bytes. The unions give one member several names, and
// which name applies depends on dwFlags.
typedef struct _DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    DWORD dwRGBBitCount;
    DWORD dwYUVBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
  };
  union {
    DWORD dwRBitMask;
    DWORD dwYBitMask;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwUBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwVBitMask;
  };
  union {
    DWORD dwRGBAlphaBitMask;
    DWORD dwYUVAlphaBitMask;
  };
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

// With 4-byte DWORD and LONG, the members before lpSurface take 36 bytes. A 64-bit pointer must
// start at 40, which puts ddsCaps at 112 and pads the total to 120. Calls that take this record
// refuse any other dwSize.
typedef struct _DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  union {
    // The distance in bytes from one line to the next, which can be more than width times bytes
    // per pixel.
    LONG lPitch;
    DWORD dwLinearSize;
  };
  // Read only for a primary surface with DDSCAPS_FLIP, and it must then be at least 1.
  DWORD dwBackBufferCount;
  union {
    DWORD dwMipMapCount;
    DWORD dwZBufferBitDepth;
    DWORD dwRefreshRate;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  // Filled in by Lock, pointing to the top left of the locked rectangle. GetSurfaceDesc leaves it
  // null.
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

// The effects record of Blt; the stand-in takes none (callers pass null).
typedef struct _DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  DWORD dwZDestConst;
  DWORD dwZSrcConstBitDepth;
  DWORD dwZSrcConst;
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  DWORD dwAlphaDestConst;
  DWORD dwAlphaSrcConstBitDepth;
  DWORD dwAlphaSrcConst;
  DWORD dwFillColor;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;

// DDSURFACEDESC.dwFlags: which members are valid.
#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
// Required when creating a flipping chain; without it the count is not looked at and the call
// fails.
#define DDSD_BACKBUFFERCOUNT 0x00000020L
// Set in the description from Lock, not in the one from GetSurfaceDesc.
#define DDSD_LPSURFACE 0x00000800L
#define DDSD_PIXELFORMAT 0x00001000L

// DDSCAPS.dwCaps.
#define DDSCAPS_BACKBUFFER 0x00000004L
#define DDSCAPS_COMPLEX 0x00000008L
// Needs DDSCAPS_COMPLEX, a back buffer count and exclusive mode as well.
#define DDSCAPS_FLIP 0x00000010L
// Added by CreateSurface to the front of a flipping chain, so callers need not ask for it.
#define DDSCAPS_FRONTBUFFER 0x00000020L
#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
// This and DDSCAPS_VIDEOMEMORY do not change how a surface is made; they are kept and come back in
// its description.
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
#define DDSCAPS_VIDEOMEMORY 0x00004000L

// DDPIXELFORMAT.dwFlags.
#define DDPF_ALPHAPIXELS 0x00000001L
#define DDPF_FOURCC 0x00000004L
#define DDPF_PALETTEINDEXED4 0x00000008L
#define DDPF_PALETTEINDEXED8 0x00000020L
#define DDPF_RGB 0x00000040L

// SetCooperativeLevel.
#define DDSCL_FULLSCREEN 0x00000001L
// This and DDSCL_NOWINDOWCHANGES are accepted by SetCooperativeLevel and have no effect.
#define DDSCL_ALLOWREBOOT 0x00000002L
#define DDSCL_NOWINDOWCHANGES 0x00000004L
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_EXCLUSIVE 0x00000010L

// Lock, Flip and Blt flags.
#define DDLOCK_SURFACEMEMORYPTR 0x00000000L
// Lock ignores its flags, so a busy surface answers DDERR_SURFACEBUSY at once even with this one.
// The wait flags of Flip and Blt are ignored in the same way.
#define DDLOCK_WAIT 0x00000001L
#define DDLOCK_READONLY 0x00000010L
#define DDLOCK_WRITEONLY 0x00000020L
#define DDFLIP_WAIT 0x00000001L
#define DDBLT_WAIT 0x01000000L

// Results: DD_OK, failures negative.
#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))
#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_UNSUPPORTED E_NOTIMPL
// Shares its value with the general COM code, as the three around it do, so the two names cannot
// be told apart in a result.
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
// 100 is 0x64, which gives 0x88760064. The top bit is set, so the value is negative as an HRESULT
// and counts as a failure.
#define DDERR_INVALIDCAPS MAKE_DDHRESULT(100)
#define DDERR_INVALIDMODE MAKE_DDHRESULT(120)
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(130)
#define DDERR_INVALIDPIXELFORMAT MAKE_DDHRESULT(145)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(150)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(225)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(380)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_DDHRESULT(564)

// Interface identifiers, as published.
inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The three DirectDraw identifiers differ only in their first number. Being inline constants, they
// can be defined here and included from several source files without clashing.
inline constexpr GUID IID_IDirectDraw = {
    0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectDrawSurface = {
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectDrawClipper = {
    0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// Declared ahead so that the pointer types can be named in the methods of the interfaces below.
struct IDirectDraw;
struct IDirectDrawSurface;
struct IDirectDrawClipper;
typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

// Methods are called by their place in the table, IUnknown's three first and then these in order,
// so changing the order changes the binary interface.
struct IDirectDrawClipper : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetHWnd(HWND* lphWnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHWnd(DWORD dwFlags, HWND hWnd) = 0;

 protected:
  ~IDirectDrawClipper() = default;
};

// Lock and Unlock must be paired, since Blt and Flip fail in between. After DDERR_SURFACELOST a
// caller has to Restore and draw again, because the old pixels are cleared.
struct IDirectDrawSurface : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface,
                                        LPRECT lpSrcRect, DWORD dwFlags, LPDDBLTFX lpDDBltFx) = 0;
  virtual HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride,
                                         DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  GetAttachedSurface(LPDDSCAPS lpDDSCaps, LPDIRECTDRAWSURFACE* lplpDDAttachedSurface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLost() = 0;
  virtual HRESULT STDMETHODCALLTYPE Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc,
                                         DWORD dwFlags, HANDLE hEvent) = 0;
  virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock(LPVOID lpSurfaceData) = 0;

 protected:
  ~IDirectDrawSurface() = default;
};

// For a flipping chain call SetCooperativeLevel with exclusive and full screen first, then
// SetDisplayMode, then CreateSurface, which reads what both have set.
struct IDirectDraw : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper,
                                                  IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                                  LPDIRECTDRAWSURFACE* lplpDDSurface,
                                                  IUnknown* pUnkOuter) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreDisplayMode() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp) = 0;

 protected:
  ~IDirectDraw() = default;
};

// Fails (no display) when the SDL video cannot start; lpGUID must be null
// (the default driver) and pUnkOuter null.
HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter);
