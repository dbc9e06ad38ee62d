// The intro's waits and nothing else, for bench/intro_cpu.sh: what the
// program costs a core only by sleeping as it asks to, the floor under its
// own figure. Through the same calls of the same stand-in: the frame loop's
// Sleep(0) (after its present) and Sleep(10) for each frame, and a feeder
// thread that reads waveOutGetPosition of an open device every 5 ms while a
// looping header of 65,536 bytes of silence plays, as the player's does.
// Usage: bench_intro_waits FRAMES (the device is QUINTAVELL_AUDIO's, as the
// intro's; the script sets null).
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"

namespace {

std::atomic<bool> stopping{false};
HWAVEOUT device = nullptr;

DWORD WINAPI feeder(LPVOID) {
  MMTIME position{};
  while (!stopping.load()) {
    position.wType = TIME_BYTES;
    waveOutGetPosition(device, &position, sizeof position);
    Sleep(5);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s FRAMES\n", argv[0]);
    return 2;
  }
  static const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "%s: no sound device\n", argv[0]);
    return 1;
  }
  static char silence[65536];
  WAVEHDR header{};
  header.lpData = silence;
  header.dwBufferLength = sizeof silence;
  header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.dwLoops = 0xFFFFFFFFu;
  waveOutPrepareHeader(device, &header, sizeof header);
  waveOutWrite(device, &header, sizeof header);
  DWORD id;
  HANDLE thread = CreateThread(nullptr, 0, feeder, nullptr, 0, &id);
  if (thread == nullptr) return 1;
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);

  for (long frame = 0; frame < frames; ++frame) {
    Sleep(0);
    Sleep(10);
  }

  stopping.store(true);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof header);
  waveOutClose(device);
  return 0;
}
