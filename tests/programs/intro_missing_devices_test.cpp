// The real binary on machines that lack a device: with no display, or one
// that names no running X server, it ends at once with one line and the
// status of a failed screen set-up; with no sound
// device it says so in one line and runs silent, with nothing else on its
// output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

// A display number with no X server behind it: no socket and no lock file.
std::string display_without_server() {
  for (int n = 1000 + getpid() % 1000;; ++n) {
    const std::string number = std::to_string(n);
    if (access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0 &&
        access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0)
      return ":" + number;
  }
}

struct NoScreenCase {
  std::string machine;  // environment words
  std::string line;
};

TEST(MissingDevices, NoScreenEndsAtOnceWithOneLine) {
  // A session of its own (XDG_RUNTIME_DIR, as every login has) so that what
  // the program's libraries print about a missing one stays out of the run.
  const std::string session = testing::TempDir() + "no_screen_session_" + std::to_string(getpid());
  mkdir(session.c_str(), 0700);
  const std::string display = display_without_server();
  const NoScreenCase cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY",
       "quintavell: no display; set DISPLAY, or QUINTAVELL_VIDEO=headless to run without a screen\n"},
      // Under AddressSanitizer this also holds the program's leak check to
      // the no-screen status (CI's run passes tests/lsan_suppressions.txt).
      {"-u WAYLAND_DISPLAY DISPLAY=" + display,
       "quintavell: cannot open the display \"" + display +
           "\"; set DISPLAY to a running X server, or QUINTAVELL_VIDEO=headless to run without a screen\n"},
  };
  for (const NoScreenCase& c : cases) {
    SCOPED_TRACE(c.machine);
    // timeout: the fault this guards against is a run that never ends.
    const ProgramRun r = run_program("env -u QUINTAVELL_VIDEO -u SDL_VIDEODRIVER " + c.machine + " XDG_RUNTIME_DIR=" +
                                     session + " QUINTAVELL_AUDIO=null timeout 20 '" QUINTAVELL_EXE "'");
    EXPECT_EQ(r.status, 255) << r.output;  // WinMain's -1, as when the screen cannot be set up
    EXPECT_EQ(r.output, c.line);
  }
  rmdir(session.c_str());
}

TEST(MissingDevices, NoSoundDeviceIsOneLineAndASilentRun) {
  // An ALSA configuration without a default device is a machine without a
  // sound card (ALSA's own messages included); an SDL driver that does not
  // exist is one where SDL finds no sound at all.
  const std::string no_card = testing::TempDir() + "no_sound_card_" + std::to_string(getpid()) + ".conf";
  std::ofstream(no_card) << "# no devices\n";
  for (const std::string& machine : {"SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=" + no_card,
                                    std::string("SDL_AUDIODRIVER=no_such_driver")}) {
    SCOPED_TRACE(machine);
    const ProgramRun r = run_program("env -u QUINTAVELL_AUDIO QUINTAVELL_VIDEO=headless QUINTAVELL_ESCAPE_AFTER=20 " + machine +
                          " timeout 20 '" QUINTAVELL_EXE "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "quintavell: no sound device; running silent\n");
  }
  std::remove(no_card.c_str());
}

}  // namespace
