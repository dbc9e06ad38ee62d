// The stand-in's program entry: hands over to WinMain, as Windows would.
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main() {
  char empty[] = "";
  return WinMain(nullptr, nullptr, empty, 1);
}
