// The stand-in's program entry: reads the environment controls (a bad value
// ends the program here, before anything runs), then hands over to WinMain, as
// Windows would, with the program's own module handle and no command line.
#include "platform/posix/stand_in.h"
#include "platform/win32.h"

using namespace stand_in;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main() {
  StandInSettings& settings = stand_in_settings();
  settings.says_when_silent = true;  // the intro runs on without sound
  char empty[] = "";
  const int status = WinMain(GetModuleHandleA(nullptr), nullptr, empty, SW_SHOWNORMAL);
  return static_cast<int>(run_exit_status(static_cast<UINT>(status)));
}
