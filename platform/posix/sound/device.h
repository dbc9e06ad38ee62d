// Inside the stand-in's waveOut: the device record that every sound back end
// plays from, and the back ends themselves (one file each in sound/, chosen
// in win32/wave_out.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/win32.h"

struct WaveDevice;

// A back end starts its own pulling of sound at open and ends it at close.
struct WaveBackend {
  const char* name;  // the QUINTAVELL_AUDIO value; "wav:" is followed by the file name
  bool (*start)(WaveDevice* device, const char* argument);
  void (*stop)(WaveDevice* device);                        // no pull after it returns
  void (*queued)(WaveDevice* device, const WAVEHDR* header);  // may be null
};

struct WaveDevice {
  std::mutex lock;  // the queue and the position: app threads and the back end's thread
  WAVEFORMATEX format{};
  const WaveBackend* backend = nullptr;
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
uint32_t wave_device_pull(WaveDevice* device, uint8_t* out, uint32_t count);

extern const WaveBackend wave_backend_sdl;  // in a browser wave_backend_web instead
extern const WaveBackend wave_backend_web;
extern const WaveBackend wave_backend_null;
extern const WaveBackend wave_backend_wav;
// The back end a test has put in place of the chosen one, or null.
extern std::atomic<const WaveBackend*> wave_backend_override;
