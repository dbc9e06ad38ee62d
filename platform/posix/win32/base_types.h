// The stand-in's fundamental Windows types, with the widths Windows gives them
// (DWORD and LONG are 32 bits; the pointer-sized ones follow the pointer).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

// Supplies the basic Windows types, handles, result codes and word-packing macros on a system
// without the Windows headers. Fixed-width integers underlie the 32-bit types, because long is 64
// bits on many Unix systems, while message parameters follow the pointer size so that they can
// carry addresses.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int16_t SHORT;
typedef char CHAR;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG HRESULT;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef size_t SIZE_T;
typedef ULONG_PTR DWORD_PTR;
typedef LONG_PTR LRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef WORD ATOM;
typedef BYTE* LPBYTE;
typedef LONG* LPLONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are distinct opaque pointer types, as with STRICT.
#define QUINTAVELL_DECLARE_HANDLE(name) \
  struct name##__ {                     \
    int unused;                         \
  };                                    \
  typedef struct name##__* name
QUINTAVELL_DECLARE_HANDLE(HWND);
QUINTAVELL_DECLARE_HANDLE(HINSTANCE);
QUINTAVELL_DECLARE_HANDLE(HICON);
QUINTAVELL_DECLARE_HANDLE(HBRUSH);
QUINTAVELL_DECLARE_HANDLE(HMENU);
QUINTAVELL_DECLARE_HANDLE(HDC);
QUINTAVELL_DECLARE_HANDLE(HRSRC);
QUINTAVELL_DECLARE_HANDLE(HWAVEOUT);
QUINTAVELL_DECLARE_HANDLE(HBITMAP);
// The same type as HICON, so the two convert freely, unlike the other handles.
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Carries a 16-bit id in a pointer: 101 becomes address 101, which IS_INTRESOURCE recognises
// because nothing remains above bit 15. Such a value must not be dereferenced.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// Failure codes have the top bit set, so they are negative as a signed 32-bit HRESULT.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The first argument is the low half: MAKELONG(640, 480) is 0x01E00280.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// Going through DWORD stops sign extension on 64-bit systems: a high word of 0x8000 gives
// 0x80000000, with the upper 32 bits clear.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

typedef int64_t LONGLONG;
typedef union _LARGE_INTEGER {
  // Low half first, which matches QuadPart on little-endian machines only.
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef const IID& REFIID;
