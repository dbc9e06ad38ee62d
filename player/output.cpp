// The sound device: the song rendered block by block into a looping buffer
// that the device plays without end, kept ahead of the device by the feeder
// thread. Starting and stopping go in a fixed order: nothing is used by the
// feeder thread before it is complete, and nothing it uses is released
// before the thread has ended.
#include "player/output.h"

namespace player {

namespace {

constexpr uint32_t feeder_poll_ms = 5;       // the feeder thread looks again every 5 ms
constexpr uint32_t block_bytes_shift = 12;   // 4096 bytes a block: byte count >> 12 is the block number
constexpr DWORD loop_without_end = 0xFFFFFFFFu;  // 2^32 - 1 laps of the buffer: over 50 years at 44,100

}  // namespace

WAVEFORMATEX output_format(uint32_t rate) {
  return {WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
}

void output_render_block(Device& device) {
  Song& song = *device.song;
  const uint32_t block = device.render_block_index;
  int16_t* place = device.buffer + block * output_block_values;
  if (device.fill != nullptr) {
    device.fill(device, place);
  } else {
    song_render_block(song, place, false);
  }
  // Release stores: the queries on other threads read each field alone, and
  // on x86 these are plain moves rather than locked exchanges.
  BlockStatus& status = device.status[block];
  status.level.store(song.block_level, std::memory_order_release);
  status.end_ms.store(song.elapsed_ms, std::memory_order_release);
  status.position.store(song.block_position, std::memory_order_release);
  status.tempo.store(song.block_tempo, std::memory_order_release);
  device.render_block_index = (block + 1) % output_block_count;
}

DWORD WINAPI output_feeder_thread(LPVOID parameter) {
  Device& device = *static_cast<Device*>(parameter);
  MMTIME position{};  // a failed query leaves the byte count as it last was
  for (;;) {
    position.wType = TIME_BYTES;
    waveOutGetPosition(device.handle.load(), &position, sizeof position);
    // The block being played: bits 12 to 15 of the byte count, right across
    // its wrap at 2^32, a multiple of the 65,536-byte buffer.
    const uint32_t playing = (position.u.cb >> block_bytes_shift) % output_block_count;
    for (;;) {
      Sleep(feeder_poll_ms);
      if (device.stop.load() != 0) return 0;
      if (device.render_block_index == playing) break;
      device.played_block.store((device.played_block.load() + 1) % output_block_count);
      output_render_block(device);
    }
  }
}

bool output_open(Device& device, uint32_t rate) {
  HWAVEOUT handle = nullptr;
  const WAVEFORMATEX format = output_format(rate);
  if (waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
  device.handle.store(handle);
  return true;
}

bool output_begin(Device& device, Song& song) {
  device.song = &song;
  HWAVEOUT handle = device.handle.load();

  device.header = WAVEHDR{};
  device.header.lpData = reinterpret_cast<LPSTR>(device.buffer);
  device.header.dwBufferLength = output_buffer_bytes;
  device.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  device.header.dwLoops = loop_without_end;
  waveOutPrepareHeader(handle, &device.header, sizeof device.header);

  do output_render_block(device);  // the whole buffer, blocks 0 to 15, before the device starts
  while (device.render_block_index != 0);

  device.stop.store(0);
  waveOutWrite(handle, &device.header, sizeof device.header);

  DWORD thread_id;
  device.thread = CreateThread(nullptr, 0, output_feeder_thread, &device, 0, &thread_id);
  if (device.thread == nullptr) {
    output_stop(device);
    return false;
  }
  SetThreadPriority(device.thread, THREAD_PRIORITY_TIME_CRITICAL);
  return true;
}

void output_stop(Device& device) {
  if (device.thread != nullptr) {
    HANDLE thread = device.thread;
    device.thread = nullptr;
    device.stop.store(1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  device.played_block.store(0);
  for (BlockStatus& status : device.status) {
    status.level.store(0);
    status.end_ms.store(0);
    status.position.store(0);
    status.tempo.store(0);
    status.end_frame.store(0);
    status.ended.store(0);
  }
  device.render_block_index = 0;
  if (HWAVEOUT handle = device.handle.load(); handle != nullptr) {
    waveOutReset(handle);
    waveOutUnprepareHeader(handle, &device.header, sizeof device.header);
    waveOutClose(handle);
    device.handle.store(nullptr);
  }
}

}  // namespace player
