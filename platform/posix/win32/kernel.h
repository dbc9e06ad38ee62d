// Kernel services of the stand-in: the tick count, sleeping, ending the
// process, module handles and loading a library by name. The one library it
// serves is "ddraw.dll" (any letter case), whose "DirectDrawCreate" is the
// stand-in's own emulated DirectDraw.
#pragma once

#include "base_types.h"

typedef INT_PTR(WINAPI* FARPROC)();

// Milliseconds since an arbitrary start (QUINTAVELL_TICKS when set), wrapping at 2^32.
DWORD WINAPI GetTickCount(void);
// Sleep(0) gives up the rest of the time slice; any other value sleeps that many ms.
VOID WINAPI Sleep(DWORD dwMilliseconds);
// Ends the process with the given status (a test hook may intercept it).
[[noreturn]] VOID WINAPI ExitProcess(UINT uExitCode);

// Without a name, the program's own module; for "ddraw.dll", that library
// while it is loaded.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
