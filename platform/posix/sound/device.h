// Inside the stand-in's waveOut: the device record that every sound back end
// plays from, and the back ends themselves (one file each in sound/, chosen
// in win32/wave_out.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/win32.h"

struct SoundDevice;

// A back end starts its own pulling of sound at open and ends it at close.
struct SoundBackend {
  const char* name;  // the QUINTAVELL_AUDIO value; "wav:" is followed by the file name
  bool (*start)(SoundDevice* device, const char* argument);
  void (*stop)(SoundDevice* device);                        // no pull after it returns
  void (*queued)(SoundDevice* device, const WAVEHDR* header);  // may be null
  // A back end that keeps time itself (may be null): catch_up is called at
  // the start of each waveOut call on the device, before the device's lock,
  // to take what real time has played; changed after a call that changed the
  // queue or the pause.
  void (*catch_up)(SoundDevice* device);
  void (*changed)(SoundDevice* device);
};

struct SoundDevice {
  std::mutex lock;  // the queue and the position: app threads and the back end's thread
  WAVEFORMATEX format{};
  const SoundBackend* backend = nullptr;
  void* backend_state = nullptr;
  WAVEHDR* head = nullptr;  // queue of written headers, linked through lpNext
  WAVEHDR* tail = nullptr;
  uint32_t head_offset = 0;     // bytes of the head's current lap already played
  uint32_t head_laps_left = 0;  // laps of the head still to start, this one included
  uint64_t bytes_played = 0;    // since open or the last reset
  bool paused = false;
};

// Plays up to count bytes of the queue into out (count a multiple of the
// frame size); returns the bytes taken, 0 while paused or with nothing queued.
uint32_t sound_device_pull(SoundDevice* device, uint8_t* out, uint32_t count);

extern const SoundBackend sound_backend_sdl;  // in a browser sound_backend_web instead
extern const SoundBackend sound_backend_web;
extern const SoundBackend sound_backend_null;
extern const SoundBackend sound_backend_wav;
// The back end a test has put in place of the chosen one, or null.
extern std::atomic<const SoundBackend*> sound_backend_override;
