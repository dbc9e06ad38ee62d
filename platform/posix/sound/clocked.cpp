// The back ends without a sound card, "null" and "wav:FILE": the device takes
// its bytes in real time; "null" drops them, "wav" writes them (only what was
// played, no silence) to a WAV file that is complete at close. A file that
// cannot be created, or a write that fails (a full file system), is said in
// one line when it happens and makes the run's exit status 1; after a failed
// write the device plays on without the file, whose header then counts what
// it holds.
//
// No clock ticks for every few frames: every waveOut call first takes what
// real time has played since the last one, so the position a program reads is
// always that of real time. A thread of the device wakes when the head of the
// queue is due to be done, so that a program that watches WHDR_DONE sees it on
// time, and while something plays at least every 200 ms, so that a program
// that calls rarely is not taken for a stalled one (below): a looping header
// that plays on for hours costs five wake-ups a second.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/sound/device.h"
#include "platform/posix/stand_in.h"
#include "wav/wav_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// A call that comes more than 250 ms after the one before is taken for a
// process that could not run (a busy machine, a stopped process): the device
// then plays on from at most 250 ms later, and the rest of the time it owes
// comes back over the next calls, at most 46 ms of sound more than the time
// between them. A program that refills its buffer from the position (the
// feeder looks every 5 ms, its buffer holds 372 ms) is never overtaken, so a
// WAV file holds what the program played, not a stretch of its buffer that
// real time ran past while it was stalled.
constexpr auto longest_gap = std::chrono::milliseconds(250);
constexpr auto longest_quiet = std::chrono::milliseconds(200);  // the timer's longest sleep while the device plays
constexpr uint32_t catch_up_bytes = 8192;  // the 46 ms: 2048 frames of 16-bit stereo
constexpr uint32_t chunk_bytes = 8192;     // bytes taken per pull

struct ClockedDevice {
  std::mutex lock;  // the fields below; taken before the device's own lock
  std::condition_variable changed;
  std::thread timer;
  bool stopping = false;
  WavFile wav;  // "wav" only: the file is open
  std::string wav_path;
  bool wav_failure_said = false;
  Clock::time_point start;
  Clock::time_point last_call;
  uint64_t frames_done = 0;  // frames of real time the device has accounted for since start
};

ClockedDevice* state_of(SoundDevice* device) { return static_cast<ClockedDevice*>(device->backend_state); }

void say_wav_failure(const char* path, int error) {
  std::fprintf(stderr, "%s: QUINTAVELL_AUDIO: cannot write %s: %s\n", program_invocation_short_name, path,
               std::strerror(error));
  stand_in::output_failed();
}

// The first failed write of the file is said once.
void check_wav(ClockedDevice* state) {
  if (!state->wav.failed || state->wav_failure_said) return;
  state->wav_failure_said = true;
  say_wav_failure(state->wav_path.c_str(), state->wav.error);
}

// The whole frames that play in a stretch of time.
uint64_t frames_in(Clock::duration time, uint64_t rate) {
  const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(time).count();
  return static_cast<uint64_t>(microseconds) * rate / 1000000;  // 10^6 microseconds a second
}

// Takes what real time has played since the last call; state->lock is
// held.
void take_played(SoundDevice* device, ClockedDevice* state) {
  const uint32_t frame_bytes = device->format.nBlockAlign;
  const uint64_t rate = device->format.nSamplesPerSec;
  const Clock::time_point now = Clock::now();
  const uint64_t frames_due = frames_in(now - state->start, rate);
  const uint64_t gap_frames = frames_in(std::min<Clock::duration>(now - state->last_call, longest_gap), rate);
  state->last_call = now;
  if (frames_due <= state->frames_done) return;
  const uint64_t frames = std::min(frames_due - state->frames_done, gap_frames + catch_up_bytes / frame_bytes);
  uint8_t chunk[chunk_bytes];
  uint64_t left = frames * frame_bytes;
  while (left > 0) {
    const uint32_t asked = static_cast<uint32_t>(std::min<uint64_t>(left, chunk_bytes / frame_bytes * frame_bytes));
    const uint32_t taken = sound_device_pull(device, chunk, asked);
    if (state->wav.file != nullptr && taken > 0) {
      wav_file_append(&state->wav, chunk, taken);
      check_wav(state);
    }
    left -= taken;
    if (taken < asked) {
      // Paused, or the queue ran dry: the rest of the time played silence.
      state->frames_done = frames_due;
      return;
    }
  }
  state->frames_done += frames;
}

// When the timer next takes what has played: when the head of the queue is
// due to be done, but at most 200 ms from now; Clock::time_point::max() while
// nothing plays (paused or nothing queued).
Clock::time_point next_wake(SoundDevice* device, ClockedDevice* state) {
  std::lock_guard<std::mutex> hold(device->lock);
  if (device->paused || device->head == nullptr) return Clock::time_point::max();
  const uint64_t length = device->head->dwBufferLength;
  const double bytes_left = static_cast<double>(device->head_laps_left - 1) * static_cast<double>(length) +
                            static_cast<double>(length - device->head_offset);
  const double seconds =
      (static_cast<double>(state->frames_done) + bytes_left / device->format.nBlockAlign) / device->format.nSamplesPerSec;
  const Clock::time_point now = Clock::now();
  const double quiet = std::chrono::duration<double>(now - state->start + longest_quiet).count();
  if (seconds >= quiet) return now + longest_quiet;
  // One microsecond late rather than early, so that the frames are due when it wakes.
  return state->start + std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6) + 1);
}

void run_timer(SoundDevice* device) {
  ClockedDevice* state = state_of(device);
  std::unique_lock<std::mutex> hold(state->lock);
  while (!state->stopping) {
    const Clock::time_point due = next_wake(device, state);
    if (due == Clock::time_point::max()) {
      state->changed.wait(hold);
    } else if (state->changed.wait_until(hold, due) == std::cv_status::timeout) {
      take_played(device, state);
    }
  }
}

void clocked_catch_up(SoundDevice* device) {
  ClockedDevice* state = state_of(device);
  std::lock_guard<std::mutex> hold(state->lock);
  take_played(device, state);
}

// The queue or the pause changed: the timer works out again when it wakes.
void clocked_changed(SoundDevice* device) {
  ClockedDevice* state = state_of(device);
  { std::lock_guard<std::mutex> hold(state->lock); }
  state->changed.notify_one();
}

void clocked_begin(SoundDevice* device, ClockedDevice* state) {
  device->backend_state = state;
  state->start = state->last_call = Clock::now();
  state->timer = std::thread(run_timer, device);
}

void clocked_stop(SoundDevice* device) {
  ClockedDevice* state = state_of(device);
  {
    std::lock_guard<std::mutex> hold(state->lock);
    take_played(device, state);
    state->stopping = true;
  }
  state->changed.notify_one();
  state->timer.join();
  if (state->wav.file != nullptr) {
    wav_file_finish(&state->wav);
    check_wav(state);
  }
  delete state;
}

bool null_start(SoundDevice* device, const char*) {
  clocked_begin(device, new ClockedDevice);
  return true;
}

bool wav_start(SoundDevice* device, const char* path) {
  auto* state = new ClockedDevice;
  if (!wav_file_create(&state->wav, path, device->format)) {
    say_wav_failure(path, errno);
    delete state;
    return false;
  }
  state->wav_path = path;
  clocked_begin(device, state);
  return true;
}

}  // namespace

const SoundBackend sound_backend_null = {"null", null_start, clocked_stop, nullptr, clocked_catch_up, clocked_changed};
const SoundBackend sound_backend_wav = {"wav:", wav_start, clocked_stop, nullptr, clocked_catch_up, clocked_changed};
