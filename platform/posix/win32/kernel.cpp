// Kernel services: tick count, sleeping, ending the process, module handles
// and the one library served, "ddraw.dll".
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"

using namespace stand_in;

namespace {

// GetTickCount = base + whole milliseconds of the steady clock since start
// (by default base 0 and start 0: the steady clock counts from boot, as the
// Windows tick count does), or the frozen value. A base can start counting
// when it is set or at the first read after it (which then gives the base
// exactly, however long the program took to get there).
constexpr int64_t start_at_first_read = -1;
std::atomic<DWORD> tick_base{0};
std::atomic<int64_t> tick_start_ns{0};
std::atomic<bool> ticks_frozen{false};
std::atomic<void (*)(UINT)> exit_hook{nullptr};

int64_t steady_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Module handles are the addresses of these tags.
char program_module_tag;
char ddraw_module_tag;
int ddraw_references = 0;  // LoadLibraryA minus FreeLibrary of "ddraw.dll"

HMODULE program_module() { return reinterpret_cast<HMODULE>(&program_module_tag); }
HMODULE ddraw_module() { return reinterpret_cast<HMODULE>(&ddraw_module_tag); }

bool names_ddraw(LPCSTR name) {
  return name && !IS_INTRESOURCE(name) &&
         (strcasecmp(name, "ddraw.dll") == 0 || strcasecmp(name, "ddraw") == 0);
}

}  // namespace

void stand_in::ticks_set(DWORD ticks, bool frozen, bool from_first_read) {
  tick_start_ns = from_first_read ? start_at_first_read : steady_ns();
  tick_base = ticks;
  ticks_frozen = frozen;
}

void stand_in::exit_hook_set(void (*hook)(UINT status)) { exit_hook = hook; }

DWORD WINAPI GetTickCount(void) {
  stand_in_settings();  // QUINTAVELL_TICKS
  if (ticks_frozen) return tick_base;
  int64_t now = steady_ns();
  int64_t start = tick_start_ns.load();
  if (start == start_at_first_read && tick_start_ns.compare_exchange_strong(start, now)) start = now;
  int64_t elapsed_ms = (now - start) / 1000000;  // 10^6 ns in a ms
  return tick_base + static_cast<DWORD>(elapsed_ms);  // wraps at 2^32 as on Windows
}

VOID WINAPI Sleep(DWORD dwMilliseconds) {
  sleep_record(dwMilliseconds);
#if defined(__EMSCRIPTEN__)
  if (web_sleep_on_browser_thread(dwMilliseconds)) return;
#endif
  if (dwMilliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

VOID WINAPI ExitProcess(UINT uExitCode) {
  uExitCode = run_exit_status(uExitCode);
  if (void (*hook)(UINT) = exit_hook) hook(uExitCode);
  video().quit();
  std::_Exit(static_cast<int>(uExitCode));
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return program_module();
  return names_ddraw(lpModuleName) && ddraw_references > 0 ? ddraw_module() : nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!names_ddraw(lpLibFileName)) return nullptr;
  ++ddraw_references;
  return ddraw_module();
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule != ddraw_module() || ddraw_references == 0 || !lpProcName ||
      IS_INTRESOURCE(lpProcName) || std::strcmp(lpProcName, "DirectDrawCreate") != 0)
    return nullptr;
  // Through the function type that matches every other one.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DirectDrawCreate));
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (hLibModule != ddraw_module() || ddraw_references == 0) return FALSE;
  --ddraw_references;
  return TRUE;
}
