// The sound device's side of playing a song: the looping output buffer, the
// status of each of its blocks, and the feeder thread that keeps it filled
// from the song while the device plays it over and over. A Device plays one
// Song and owns nothing of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32.h"
#include "player/song.h"

namespace player {

constexpr int output_block_count = 16;
constexpr uint32_t output_buffer_bytes = output_block_count * output_block_values * 2;  // 65,536: 2 bytes a value

// One entry per block, describing what was last rendered into it.
struct BlockStatus {
  std::atomic<uint32_t> level;   // mean absolute left value << 16 | mean absolute right value
  std::atomic<uint32_t> end_ms;  // song time after the block's last frame
  std::atomic<uint32_t> position;  // order << 16 | row of the block's last frame
  std::atomic<uint32_t> tempo;     // speed << 16 | BPM at the block's last frame
  // Set by a device's own fill (qv_device): frames of song time after the
  // block's last frame, and whether the last pass had ended by then.
  std::atomic<uint64_t> end_frame;
  std::atomic<uint32_t> ended;
};

struct Device {
  Song* song;
  // Fills a block of the buffer (1024 frames) from the song, for a device
  // that renders through the caller-buffer render; null renders the song's
  // blocks straight into their places.
  void (*fill)(Device& device, int16_t* block);
  alignas(64) int16_t buffer[output_block_count * output_block_values];
  WAVEHDR header;  // the whole buffer as one block looping without end
  BlockStatus status[output_block_count];
  // Used only by the thread that renders: the one that starts the device
  // while it fills the buffer before playback starts, the feeder thread after
  // that. The two never render at the same time, so it needs no lock.
  uint32_t render_block_index;  // the block rendered next, 0..15
  // Shared between the controlling thread and the feeder thread.
  std::atomic<uint32_t> played_block;  // the block taken to be heard, 0..15
  std::atomic<uint32_t> stop;          // non-zero asks the feeder thread to end
  std::atomic<HWAVEOUT> handle;        // open from start until stop; null when closed
  HANDLE thread;
};

// What the device plays: PCM, 2 channels, `rate` frames a second, 16 bits.
WAVEFORMATEX output_format(uint32_t rate);

// Renders the block at render_block_index of the device's song into its
// place in the buffer, records its status and moves the index on by one,
// modulo 16. A seek asked for is taken first.
void output_render_block(Device& device);

// Opens the sound device for `rate` frames a second; false when it cannot be.
bool output_open(Device& device, uint32_t rate);
// Fills the whole buffer from the song, starts the device and the feeder
// thread. False when the thread cannot be started (everything is then closed).
bool output_begin(Device& device, Song& song);
// Ends the thread, closes the device and clears the status. Harmless when
// nothing plays.
void output_stop(Device& device);

// The feeder thread: every 5 ms renders each block the device has finished
// playing, until stop is set. The parameter is the Device.
DWORD WINAPI output_feeder_thread(LPVOID device);

}  // namespace player
