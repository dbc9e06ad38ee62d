// SDL2 loaded by name at its first use.
#include "platform/posix/sdl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

SdlLibrary library;
bool loaded = false;

void load() {
  // The name the run-time package installs; the development link is not needed.
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return;
  bool complete = true;
#define STAND_IN_SDL_RESOLVE(name)                                                       \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name)); \
  complete = complete && library.name != nullptr;
  STAND_IN_SDL_FUNCTIONS(STAND_IN_SDL_RESOLVE)
#undef STAND_IN_SDL_RESOLVE
  loaded = complete;  // the library stays loaded for the program's life
}

}  // namespace

bool sdl_load() {
  static std::once_flag once;
  std::call_once(once, load);
  return loaded;
}

const SdlLibrary& sdl() { return library; }
