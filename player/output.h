// The looping output buffer, the block renderer that fills it and the feeder
// thread that keeps it filled while the device plays it over and over.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32.h"

namespace player {

constexpr int output_block_frames = 1024;
constexpr int output_block_count = 16;
constexpr int output_channels = 2;  // stereo, left value first
constexpr int output_block_values = output_block_frames * output_channels;
constexpr uint32_t output_buffer_bytes = output_block_count * output_block_values * 2;  // 65,536: 2 bytes a value

// One entry per block, describing what was last rendered into it.
struct BlockStatus {
  std::atomic<uint32_t> level;   // mean absolute left value << 16 | mean absolute right value
  std::atomic<uint32_t> end_ms;  // song time after the block's last frame
  std::atomic<uint32_t> position;  // order << 16 | row of the block's last frame
  std::atomic<uint32_t> tempo;     // speed << 16 | BPM at the block's last frame
};

// Where the song stood in the block last rendered: the position of its first
// frame and the first frame and position of each tick that began in it. A
// block holds at most 3 tick starts at any tempo from 32 to 255 BPM; past
// the capacity, the last entry takes each later tick.
constexpr int block_tick_capacity = 8;
struct BlockPositions {
  uint32_t at_start;                           // order << 16 | row
  int32_t tick_count;                          // 0..block_tick_capacity
  int32_t tick_frame[block_tick_capacity];     // 0..1023, ascending
  uint32_t tick_position[block_tick_capacity];
};
extern BlockPositions block_positions;

// The position (order << 16 | row) of frame 0..1023 of the block last rendered.
uint32_t block_position_at(int32_t frame);

extern int16_t output_buffer[output_block_count * output_block_values];
extern WAVEHDR output_header;  // the whole buffer as one block looping without end
extern BlockStatus block_status[output_block_count];

// Used only by the thread that renders: the caller of player_play while it
// fills the buffer before playback starts, the feeder thread after that.
// The two never render at the same time, so these need no lock.
extern uint32_t render_block_index;      // the block rendered next, 0..15
extern uint64_t output_frames_rendered;  // frames rendered since playback start

// Shared between the controlling thread and the feeder thread.
extern std::atomic<uint32_t> played_block;    // the block taken to be heard, 0..15
// The master volume divides every value: x 16 / output_divisor, 0 = not yet
// set; at full volume the divisor is 16 and the values pass unchanged.
constexpr int32_t output_full_volume_divisor = 16;
extern std::atomic<int32_t> output_divisor;
extern std::atomic<uint32_t> output_stop;     // non-zero asks the feeder thread to end
extern std::atomic<HWAVEOUT> output_device;   // open from set-up until stop; null when closed
extern std::atomic<int32_t> output_seek_order;  // the order the next block starts at; -1 for none

// Renders the block at render_block_index, records its status and positions,
// and moves the index on by one, modulo 16. A seek asked for is taken first.
void output_render_block();

// The same, with the block's values put into `out` (1024 frames), its place
// in the output buffer or another. With sums_kept the accumulation area
// keeps the block's sums afterwards (the float rendering reads them);
// without, the conversion may clear it for the next block.
void output_render_block_into(int16_t* out, bool sums_kept);

// True while the accumulation area is all zeros because the last block's
// conversion cleared it; whatever else writes the area sets it false.
extern bool output_sums_cleared;

// Converts the accumulation area into block b of the buffer and sets the
// block's level.
void output_convert_block(uint32_t block);

// The feeder thread: every 5 ms renders each block the device has finished
// playing, until output_stop is set. The parameter is not used.
DWORD WINAPI output_feeder_thread(LPVOID unused);

}  // namespace player
