// The real binary on machines that lack a device: with no display it ends at
// once with one line and the status of a failed screen set-up; with no sound
// device it says so in one line and runs silent, with nothing else on its
// output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

TEST(MissingDevices, NoDisplayEndsAtOnceWithOneLine) {
  // timeout: the fault this guards against is a run that never ends.
  const ProgramRun r = run_program("env -u DISPLAY -u WAYLAND_DISPLAY -u QUINTAVELL_VIDEO -u SDL_VIDEODRIVER"
                        " QUINTAVELL_AUDIO=null timeout 20 '" QUINTAVELL_EXE "'");
  EXPECT_EQ(r.status, 255) << r.output;  // WinMain's -1, as when the screen cannot be set up
  EXPECT_EQ(r.output,
            "quintavell: no display; set DISPLAY, or QUINTAVELL_VIDEO=headless to run without a screen\n");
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
