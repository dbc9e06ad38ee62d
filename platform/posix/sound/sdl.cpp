// The SDL2 back end: SDL's audio thread asks for sound and gets the queue's,
// silence where the queue has none.
#include "platform/posix/sdl_library.h"
#include <dlfcn.h>

#include <cstring>

#include "platform/posix/sound/device.h"

namespace {

constexpr Uint16 sdl_buffer_frames = 512;  // 512 frames = 11.6 ms at 44,100 Hz: a fine-grained position

void SDLCALL sdl_fill(void* user, Uint8* stream, int length) {
  auto* device = static_cast<SoundDevice*>(user);
  uint32_t taken = sound_device_pull(device, stream, static_cast<uint32_t>(length));
  // Silence for 8-bit PCM is the middle value 128, for 16-bit 0.
  std::memset(stream + taken, device->format.wBitsPerSample == 8 ? 128 : 0, length - taken);
}

void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

// Where it finds no device (a machine without a sound card), ALSA writes
// messages of its own to stderr, eight lines of them, whatever the program
// then does; waveOutOpen's failure tells the program already. SDL loads ALSA
// by name when it starts its sound: ALSA's error handler is set in that same
// library before, and the library stays loaded for the program's life.
void quiet_alsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (void* set_handler = dlsym(alsa, "snd_lib_error_set_handler"))
    reinterpret_cast<int (*)(Handler)>(set_handler)(alsa_says_nothing);
}

bool sdl_start(SoundDevice* device, const char*) {
  if (!sdl_load()) return false;
  quiet_alsa();
  if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(device->format.nSamplesPerSec);
  wanted.format = device->format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(device->format.nChannels);
  wanted.samples = sdl_buffer_frames;
  wanted.callback = sdl_fill;
  wanted.userdata = device;
  SDL_AudioDeviceID id = sdl().OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (id == 0) {
    sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device->backend_state = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  sdl().PauseAudioDevice(id, 0);
  return true;
}

void sdl_stop(SoundDevice* device) {
  sdl().CloseAudioDevice(static_cast<SDL_AudioDeviceID>(reinterpret_cast<uintptr_t>(device->backend_state)));
  sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

const SoundBackend sound_backend_sdl = {"sdl", sdl_start, sdl_stop, nullptr, nullptr, nullptr};
