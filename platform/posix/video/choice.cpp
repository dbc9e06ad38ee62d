// Which video back end runs. The first in the list is the default.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/posix/video/video.h"

// Picks one video back end and keeps it for later calls. A name given to video_choose wins;
// otherwise the first call of video reads the environment, which is not consulted again. The
// message box helpers give back ends one shared rule for default answers.
extern const VideoBackend video_headless;
#if defined(__EMSCRIPTEN__)
extern const VideoBackend video_web;  // a browser has its page, not SDL
#else
extern const VideoBackend video_sdl;
#endif

namespace {

#if defined(__EMSCRIPTEN__)
const VideoBackend* const backends[] = {&video_web, &video_headless};
#else
const VideoBackend* const backends[] = {&video_sdl, &video_headless};
#endif

// A null name, as from an unset variable, matches nothing.
const VideoBackend* named(const char* name) {
  for (const VideoBackend* backend : backends)
    if (name && std::strcmp(backend->name, name) == 0) return backend;
  return nullptr;
}

const VideoBackend* chosen = nullptr;

}  // namespace

const VideoBackend& video() {
  if (!chosen) {
    chosen = named(std::getenv("QUINTAVELL_VIDEO"));
    // An unknown name also ends up here, without a message.
    if (!chosen) chosen = backends[0];
  }
  return *chosen;
}

bool video_choose(const char* name) {
  // An unknown name leaves the earlier choice standing.
  const VideoBackend* backend = named(name);
  if (backend) chosen = backend;
  return backend != nullptr;
}

bool video_named(const char* name) { return named(name) != nullptr; }

// On the desktop this gives "sdl or headless".
std::string video_names() {
  std::string names;
  for (const VideoBackend* backend : backends)
    names += (names.empty() ? "" : backend == backends[std::size(backends) - 1] ? " or " : ", ") +
             std::string(backend->name);
  return names;
}

bool video_asks_yes_no(UINT type) { return (type & 0xF) == MB_YESNO; }  // the low four bits choose the buttons

int video_default_answer(UINT type) { return video_asks_yes_no(type) ? IDYES : IDOK; }
