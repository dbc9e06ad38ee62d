// SDL2, loaded when a back end first needs it. A program that never opens a
// window or the sound card (a headless run, an offline render) then does not
// pay for loading SDL and the fifty libraries it brings at start-up, and a
// machine without SDL can still run those.
//
// The SDL back ends call SDL through this table only: sdl().CreateWindow(...)
// stands for SDL_CreateWindow(...). sdl_load() must have succeeded first.
#pragma once

#include <SDL.h>

// Every SDL function the back ends use, spelled once.
#define STAND_IN_SDL_FUNCTIONS(X)                                                                      \
  X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer)             \
  X(DestroyTexture) X(DestroyWindow) X(GetCurrentVideoDriver) X(GetDesktopDisplayMode)                  \
  X(GetDisplayBounds) X(GetError) X(GetRendererOutputSize) X(GetWindowData) X(GetWindowDisplayIndex)    \
  X(GetWindowFlags) X(GetWindowFromID) X(GetWindowPosition) X(GetWindowSize) X(HideWindow)              \
  X(InitSubSystem) X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(QuitSubSystem) X(RaiseWindow)  \
  X(RenderCopy) X(RenderFillRect) X(RenderPresent) X(SetHint) X(SetRenderDrawColor) X(SetWindowBordered) \
  X(SetWindowData) X(SetWindowFullscreen) X(SetWindowPosition) X(SetWindowSize) X(ShowCursor)            \
  X(ShowMessageBox) X(ShowWindow) X(UpdateTexture)

struct SdlLibrary {
#define STAND_IN_SDL_POINTER(name) decltype(&::SDL_##name) name;
  STAND_IN_SDL_FUNCTIONS(STAND_IN_SDL_POINTER)
#undef STAND_IN_SDL_POINTER
};

// Loads SDL2 the first time; false when it is not installed or lacks a
// function (then every later call says false too).
bool sdl_load();

// The loaded functions.
const SdlLibrary& sdl();
