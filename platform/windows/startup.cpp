// The Windows program's own start: what the C runtime's start-up would do for
// this program, and nothing more (its console, argument, locale, TLS and
// exception set-up cost more than the rest of the code). Linked into
// quintavell.exe only, as its entry point.
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

// The linker's list of static constructors: a -1 count word, the functions,
// then a null.
extern "C" void (*__CTOR_LIST__[])();

extern "C" void quintavell_start() {
  void (**constructor)() = __CTOR_LIST__ + 1;
  while (*constructor) ++constructor;
  // Run them in reverse order of the list, as the runtime does.
  while (constructor != __CTOR_LIST__ + 1) (*--constructor)();
  char empty[] = "";
  ExitProcess(static_cast<UINT>(WinMain(GetModuleHandleA(nullptr), nullptr, empty, SW_SHOWDEFAULT)));
}
