// The one seam between the subsystems and the operating system.
//
// Everything in intro/, display/ and player/ reaches Windows services through
// this header and by their published names only. On Windows it is the system's
// own headers; elsewhere it is our stand-in under platform/posix/, which
// provides the same names, types and values over SDL2.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#else
#include "posix/win32/base_types.h"
#include "posix/win32/kernel.h"
#include "posix/win32/window_system.h"
#include "posix/win32/gdi.h"
#include "posix/win32/direct_draw.h"
#include "posix/win32/resources.h"
#include "posix/win32/heap_and_files.h"
#include "posix/win32/threads.h"
#include "posix/win32/wave_out.h"
#endif
