// Between the SDL back end's two files: its windows (sdl_window.cpp) and its
// events (sdl_events.cpp).
#pragma once

#include <cstdint>

#include "platform/posix/stand_in.h"
#include "platform/posix/video/video.h"

bool sdl_video_running();
// The video window of an SDL window id, or null.
VideoWindow* sdl_video_window_of(uint32_t sdl_window_id);
bool sdl_video_is_fullscreen(VideoWindow* window);
// SDL's events into the message queue and key state.
void sdl_pump_events();
