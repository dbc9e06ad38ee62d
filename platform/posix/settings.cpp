// The environment controls of whole-program runs, read once at first use
// (the program entry reads them before anything else runs):
//   QUINTAVELL_MODES=LIST         formats the emulated driver accepts, or none
//   QUINTAVELL_TICKS=N            GetTickCount starts at N
//   QUINTAVELL_ESCAPE_AFTER=N     Escape goes down after the N-th presented picture
//   QUINTAVELL_CAPTURE=N:FILE     presented picture N is written to FILE as a BMP
// QUINTAVELL_VIDEO is used where the video back end is chosen (video/choice.cpp),
// QUINTAVELL_AUDIO where the sound back end is (win32/wave_out.cpp); both are
// checked here too. Scripts rely on these controls, so a wrong value never
// passes silently: the whole value must be right and numbers within their
// range, and a bad value is named in one line on stderr and ends the program
// with status 2.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"

using namespace stand_in;

namespace {

[[noreturn]] void refuse(const char* variable, const char* value, const char* expected) {
  std::fprintf(stderr, "%s: %s=\"%s\": %s\n", program_invocation_short_name, variable, value, expected);
  std::exit(2);
}

// The whole text as a number from 0 to max: digits only, at least one.
bool whole_number(const char* text, uint64_t max, uint64_t* out) {
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (const char* at = text; *at; ++at) {
    if (*at < '0' || *at > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*at - '0');
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

uint64_t number_setting(const char* variable, uint64_t max, const char* expected) {
  const char* value = std::getenv(variable);
  uint64_t number = 0;
  if (!whole_number(value, max, &number)) refuse(variable, value, expected);
  return number;
}

// A file the program is to create: a name that is not a folder, in a folder
// that exists.
bool creatable(const char* path) {
  struct stat status;
  if (*path == '\0' || (stat(path, &status) == 0 && S_ISDIR(status.st_mode))) return false;
  const char* slash = std::strrchr(path, '/');
  const std::string folder = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Each name gives its depth; the first name of a depth is that depth's mode.
// Only the eight RGB formats a converter takes are named: the palette and
// 4-4-4 surfaces exist for tests that set the driver themselves.
void parse_modes(const char* list, PlatformDriver& driver) {
  driver.mode32 = driver.mode24 = driver.mode16 = driver.mode8 = PlatformFormat::none;
  if (std::strcmp(list, "none") == 0) return;
  PlatformFormat* by_bytes[] = {nullptr, &driver.mode8, &driver.mode16, &driver.mode24,
                                &driver.mode32};
  const char* at = list;
  do {
    const int length = static_cast<int>(std::strcspn(at, ","));
    const PlatformFormat format = format_by_name(at, length);
    if (format == PlatformFormat::none || format > PlatformFormat::bgr555)
      refuse("QUINTAVELL_MODES", list,
             "expected a comma list of rgb32, bgr32, rgb24, bgr24, rgb565, bgr565, rgb555 and bgr555, or none");
    if (*by_bytes[format_info(format).bytes] == PlatformFormat::none)
      *by_bytes[format_info(format).bytes] = format;
    at += length;
  } while (*at++ == ',');
}

void parse_capture(const char* capture, StandInSettings& settings) {
  const char* expected = "expected N:FILE, N from 1 to 2147483647, FILE a new or plain file in a folder that exists";
  const char* colon = std::strchr(capture, ':');
  uint64_t frame = 0;
  if (colon == nullptr || !whole_number(std::string(capture, colon).c_str(), INT_MAX, &frame) || frame == 0 ||
      !creatable(colon + 1) || std::strlen(colon + 1) >= sizeof settings.capture_file)
    refuse("QUINTAVELL_CAPTURE", capture, expected);
  settings.capture_frame = static_cast<int>(frame);
  std::snprintf(settings.capture_file, sizeof settings.capture_file, "%s", colon + 1);
}

StandInSettings settings_from_environment() {
  StandInSettings settings;
  if (const char* video = std::getenv("QUINTAVELL_VIDEO"); video && !video_named(video))
    refuse("QUINTAVELL_VIDEO", video, ("expected " + video_names()).c_str());
  if (const char* audio = std::getenv("QUINTAVELL_AUDIO")) {
    const char* file = nullptr;
    if (!wave_out_names_device(audio, &file) || (file != nullptr && !creatable(file)))
      refuse("QUINTAVELL_AUDIO", audio,
             ("expected " + wave_out_names() + " (FILE in a folder that exists)").c_str());
  }
  if (const char* modes = std::getenv("QUINTAVELL_MODES")) parse_modes(modes, settings.driver);
  if (std::getenv("QUINTAVELL_TICKS"))
    // Counted from the first reading, which gives N exactly: the stars seeded
    // from it are the same on every run, however busy the machine.
    ticks_set(static_cast<DWORD>(
                  number_setting("QUINTAVELL_TICKS", UINT32_MAX, "expected a whole number from 0 to 4294967295")),
              false, true);
  if (std::getenv("QUINTAVELL_ESCAPE_AFTER"))
    settings.escape_after = static_cast<int>(
        number_setting("QUINTAVELL_ESCAPE_AFTER", INT_MAX, "expected a frame count from 0 to 2147483647"));
  if (const char* capture = std::getenv("QUINTAVELL_CAPTURE")) parse_capture(capture, settings);
  // Already down before the first picture: the key is down for the first poll
  // and its message goes to the first window.
  if (settings.escape_after == 0) key_down(VK_ESCAPE, nullptr, false);
  return settings;
}

}  // namespace

StandInSettings& stand_in::stand_in_settings() {
  static StandInSettings settings = settings_from_environment();
  return settings;
}
