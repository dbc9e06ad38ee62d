// The stand-in's program entry: hands over to WinMain, as Windows would,
// with the program's own module handle and no command line.
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main() {
  char empty[] = "";
  return WinMain(GetModuleHandleA(nullptr), nullptr, empty, SW_SHOWNORMAL);
}
