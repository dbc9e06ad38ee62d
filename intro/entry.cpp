// The program's entry point. Windows calls WinMain; elsewhere the stand-in's
// main() does. The intro takes no command line.
#include "intro/intro.h"
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return intro::intro_main();
}
