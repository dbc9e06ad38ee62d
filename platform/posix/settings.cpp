// The environment controls of whole-program runs, read once at first use:
//   QUINTAVELL_MODES=LIST         formats the emulated driver accepts, or none
//   QUINTAVELL_TICKS=N            GetTickCount starts at N
//   QUINTAVELL_ESCAPE_AFTER=N     Escape goes down after the N-th presented picture
//   QUINTAVELL_CAPTURE=N:FILE     presented picture N is written to FILE as a BMP
// QUINTAVELL_VIDEO is read where the video back end is chosen (video/choice.cpp),
// QUINTAVELL_AUDIO where the sound back end is (win32/wave_out.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/stand_in.h"

namespace {

// Each name gives its depth; the first name of a depth is that depth's mode.
void parse_modes(const char* list, PlatformDriver& driver) {
  driver.mode32 = driver.mode24 = driver.mode16 = driver.mode8 = PlatformFormat::none;
  if (std::strcmp(list, "none") == 0) return;
  PlatformFormat* by_bytes[] = {nullptr, &driver.mode8, &driver.mode16, &driver.mode24,
                                &driver.mode32};
  for (const char* at = list; *at;) {
    while (*at == ' ') ++at;
    int length = static_cast<int>(std::strcspn(at, ","));
    PlatformFormat format = format_by_name(at, length);
    if (format == PlatformFormat::none)
      std::fprintf(stderr, "QUINTAVELL_MODES: no format \"%.*s\"\n", length, at);
    else if (*by_bytes[format_info(format).bytes] == PlatformFormat::none)
      *by_bytes[format_info(format).bytes] = format;
    at += length;
    if (*at == ',') ++at;
  }
}

StandInSettings settings_from_environment() {
  StandInSettings settings;
  if (const char* modes = std::getenv("QUINTAVELL_MODES")) parse_modes(modes, settings.driver);
  if (const char* ticks = std::getenv("QUINTAVELL_TICKS"))
    ticks_set(static_cast<DWORD>(std::strtoul(ticks, nullptr, 10)), false);
  if (const char* after = std::getenv("QUINTAVELL_ESCAPE_AFTER"))
    settings.escape_after = std::atoi(after);
  if (const char* capture = std::getenv("QUINTAVELL_CAPTURE")) {
    const char* colon = std::strchr(capture, ':');
    if (colon && colon[1] && std::atoi(capture) > 0) {
      settings.capture_frame = std::atoi(capture);
      std::snprintf(settings.capture_file, sizeof settings.capture_file, "%s", colon + 1);
    } else {
      std::fprintf(stderr, "QUINTAVELL_CAPTURE: expected N:FILE with N from 1\n");
    }
  }
  // Already down before the first picture: the key is down for the first poll
  // and its message goes to the first window.
  if (settings.escape_after == 0) key_down(VK_ESCAPE, nullptr, false);
  return settings;
}

}  // namespace

StandInSettings& stand_in_settings() {
  static StandInSettings settings = settings_from_environment();
  return settings;
}
