// The stand-in's waveOut calls over one device record: written headers wait
// in a queue that the chosen back end plays from, lap by lap for a looping
// header, while the position counts the bytes it has taken.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>

#include "platform/posix/sound/device.h"
#include "platform/posix/stand_in.h"

using namespace stand_in;

std::atomic<const SoundBackend*> sound_backend_override{nullptr};

namespace {

bool refuse_start(SoundDevice*, const char*) { return false; }
void nothing_to_stop(SoundDevice*) {}
// "none": as if the machine had no sound device.
constexpr SoundBackend sound_backend_none = {"none", refuse_start, nothing_to_stop, nullptr, nullptr, nullptr};

// The first is the system's own sound: SDL's, or the page's in a browser.
#if defined(__EMSCRIPTEN__)
const SoundBackend* const named_backends[] = {&sound_backend_web, &sound_backend_null, &sound_backend_wav,
                                             &sound_backend_none};
#else
const SoundBackend* const named_backends[] = {&sound_backend_sdl, &sound_backend_null, &sound_backend_wav,
                                             &sound_backend_none};
#endif

// The back end a QUINTAVELL_AUDIO value names, with the text after its name
// ("wav:FILE"); null for a value that names none of them.
const SoundBackend* backend_named(const char* setting, const char** argument) {
  for (const SoundBackend* backend : named_backends) {
    size_t length = std::strlen(backend->name);
    bool takes_argument = backend->name[length - 1] == ':';
    if (std::strncmp(setting, backend->name, length) == 0 && (takes_argument || setting[length] == '\0')) {
      *argument = setting + length;
      return backend;
    }
  }
  return nullptr;
}

// The back end that QUINTAVELL_AUDIO names (the system's when unset) and the
// text after its name; null for a value that names none of them.
const SoundBackend* chosen_backend(const char** argument) {
  *argument = "";
  if (const SoundBackend* backend = sound_backend_override.load()) return backend;
  const char* setting = std::getenv("QUINTAVELL_AUDIO");
  if (setting == nullptr) return named_backends[0];
  return backend_named(setting, argument);
}

// Where the machine has no sound device, a program that runs on without
// sound (stand_in_settings().says_when_silent) says so, once.
void say_no_sound_device() {
  static bool said = false;
  if (said || !stand_in_settings().says_when_silent) return;
  said = true;
  std::fprintf(stderr, "%s: no sound device; running silent\n", program_invocation_short_name);
}

bool format_supported(const WAVEFORMATEX* format) {
  return format->wFormatTag == WAVE_FORMAT_PCM && (format->nChannels == 1 || format->nChannels == 2) &&
         (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) && format->nSamplesPerSec > 0 &&
         format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8 &&
         format->nAvgBytesPerSec == format->nSamplesPerSec * format->nBlockAlign;
}

SoundDevice* device_of(HWAVEOUT handle) { return reinterpret_cast<SoundDevice*>(handle); }

// The device as real time has left it: a back end that keeps time itself
// takes what has played since the last call.
SoundDevice* caught_up(HWAVEOUT handle) {
  SoundDevice* device = device_of(handle);
  if (device != nullptr && device->backend->catch_up != nullptr) device->backend->catch_up(device);
  return device;
}

void tell_changed(SoundDevice* device) {
  if (device->backend->changed != nullptr) device->backend->changed(device);
}

// The laps a header plays once it reaches the head of the queue (an empty
// one is done after its first).
uint32_t laps_of(const WAVEHDR* header) {
  constexpr DWORD loop_flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  bool loops = (header->dwFlags & loop_flags) == loop_flags && header->dwBufferLength != 0;
  return loops ? std::max<DWORD>(header->dwLoops, 1) : 1;
}

// Takes the head off the queue as done; the device lock is held.
void finish_head(SoundDevice* device) {
  WAVEHDR* done = device->head;
  device->head = done->lpNext;
  if (device->head == nullptr) device->tail = nullptr;
  done->lpNext = nullptr;
  // A program may watch the flag from another thread without a call, as it
  // may with a sound card's driver: the store is atomic and releases the
  // header's other fields to it.
  // (The compiler's builtin: the web build's library has no std::atomic_ref.)
  __atomic_store_n(&done->dwFlags, (done->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE, __ATOMIC_RELEASE);
  device->head_offset = 0;
  device->head_laps_left = device->head != nullptr ? laps_of(device->head) : 0;
}

}  // namespace

std::string stand_in::wave_out_names() {
  std::string names;
  for (const SoundBackend* backend : named_backends) {
    const bool last = backend == named_backends[std::size(named_backends) - 1];
    const std::string name = backend->name;
    names += (names.empty() ? "" : last ? " or " : ", ") + (name.back() == ':' ? name + "FILE" : name);
  }
  return names;
}

bool stand_in::wave_out_names_device(const char* setting, const char** file) {
  const char* argument = "";
  const SoundBackend* backend = backend_named(setting, &argument);
  *file = backend == &sound_backend_wav ? argument : nullptr;
  return backend != nullptr;
}

uint32_t sound_device_pull(SoundDevice* device, uint8_t* out, uint32_t count) {
  std::lock_guard<std::mutex> hold(device->lock);
  uint32_t taken = 0;
  while (taken < count && !device->paused && device->head != nullptr) {
    WAVEHDR* head = device->head;
    uint32_t n = std::min(count - taken, head->dwBufferLength - device->head_offset);
    std::memcpy(out + taken, head->lpData + device->head_offset, n);
    taken += n;
    device->head_offset += n;
    if (device->head_offset < head->dwBufferLength) continue;
    device->head_offset = 0;
    if (--device->head_laps_left == 0) finish_head(device);
  }
  device->bytes_played += taken;
  return taken;
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR,
                            DWORD flags) {
  if (phwo == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  *phwo = nullptr;
  if (device_id != WAVE_MAPPER && device_id != 0) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_NULL) return MMSYSERR_NOTSUPPORTED;
  if (!format_supported(format)) return WAVERR_BADFORMAT;
  stand_in_settings();  // a program that has read no control yet ends here on a bad QUINTAVELL_AUDIO
  const char* argument;
  const SoundBackend* backend = chosen_backend(&argument);
  if (backend == nullptr) return MMSYSERR_NODRIVER;
  SoundDevice* device = new SoundDevice;
  device->format = *format;
  device->format.cbSize = 0;
  device->backend = backend;
  if (!backend->start(device, argument)) {
    delete device;
    if (backend == named_backends[0]) say_no_sound_device();  // the system has no sound
    return MMSYSERR_NODRIVER;
  }
  *phwo = reinterpret_cast<HWAVEOUT>(device);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  if (handle == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size != sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  SoundDevice* device = caught_up(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
    if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->lpNext = nullptr;
    if (device->tail != nullptr) {
      device->tail->lpNext = header;
    } else {
      device->head = header;
      device->head_offset = 0;
      device->head_laps_left = laps_of(header);
    }
    device->tail = header;
  }
  // Outside the lock: a back end's own lock is always taken before the device's.
  if (device->backend->queued != nullptr) device->backend->queued(device, header);
  tell_changed(device);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT size) {
  SoundDevice* device = caught_up(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock);
  time->wType = TIME_BYTES;
  time->u.cb = static_cast<DWORD>(device->bytes_played);  // wraps at 2^32, as the record's field does
  return MMSYSERR_NOERROR;
}

namespace {

MMRESULT set_paused(HWAVEOUT handle, bool paused) {
  SoundDevice* device = caught_up(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    device->paused = paused;
  }
  tell_changed(device);
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT WINAPI waveOutPause(HWAVEOUT handle) { return set_paused(handle, true); }

MMRESULT WINAPI waveOutRestart(HWAVEOUT handle) { return set_paused(handle, false); }

MMRESULT WINAPI waveOutReset(HWAVEOUT handle) {
  SoundDevice* device = caught_up(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    while (device->head != nullptr) finish_head(device);
    device->bytes_played = 0;
    device->paused = false;
  }
  tell_changed(device);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  SoundDevice* device = caught_up(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock);
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT handle) {
  SoundDevice* device = caught_up(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    if (device->head != nullptr) return WAVERR_STILLPLAYING;
  }
  device->backend->stop(device);  // outside the lock: the back end's thread may be waiting for it
  delete device;
  return MMSYSERR_NOERROR;
}
