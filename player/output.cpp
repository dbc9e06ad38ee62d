// Rendering blocks: the sequencer runs at each tick boundary, the mixer fills
// the stretches between them, and the block is converted to 16-bit values.
#include "player/output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "player/mixer.h"
#include "player/module.h"
#include "player/sequencer.h"

alignas(64) int16_t output_buffer[output_block_count * output_block_values];
WAVEHDR output_header;
BlockStatus block_status[output_block_count];
uint32_t render_block_index;
uint64_t output_frames_rendered;
std::atomic<uint32_t> played_block{0};
std::atomic<int32_t> output_divisor{0};
std::atomic<uint32_t> output_stop{0};
std::atomic<HWAVEOUT> output_device{nullptr};
OutputTickHook output_tick_hook;

namespace {

constexpr int32_t full_volume_divisor = 16;  // x 16 / 16: the values pass unchanged
constexpr uint32_t feeder_poll_ms = 5;       // the feeder thread looks again every 5 ms
constexpr uint32_t block_bytes_shift = 12;   // 4096 bytes a block: byte count >> 12 is the block number

// Song time after a number of frames: 882 frames make 20 ms, taken from the
// whole count so that no remainder is lost along the way.
uint32_t elapsed_ms_after(uint64_t frames) { return static_cast<uint32_t>(frames * 20 / 882); }

// One accumulated value as output: rounded to the nearest integer, ties to
// even (the default rounding mode), within -32768..32767, then x 16 / divisor
// truncated toward zero. The range is applied before rounding, which gives the
// same result and keeps lrintf in range (a NaN fails both tests and gives -32768).
template <bool scaled>
int32_t output_value(float accumulated, int32_t divisor) {
  float limited = accumulated > -32768.0f ? accumulated : -32768.0f;
  limited = limited < 32767.0f ? limited : 32767.0f;
  int32_t value = static_cast<int32_t>(std::lrintf(limited));
  return scaled ? value * full_volume_divisor / divisor : value;
}

// Converts the accumulation area into one block; returns its level.
template <bool scaled>
uint32_t convert_block(int16_t* out, int32_t divisor) {
  const float* accumulated = &accumulation[0].left;
  uint32_t left_sum = 0;
  uint32_t right_sum = 0;
  for (int i = 0; i < output_block_values; i += 2) {
    int32_t left = output_value<scaled>(accumulated[i], divisor);
    int32_t right = output_value<scaled>(accumulated[i + 1], divisor);
    out[i] = static_cast<int16_t>(left);
    out[i + 1] = static_cast<int16_t>(right);
    left_sum += static_cast<uint32_t>(std::abs(left));
    right_sum += static_cast<uint32_t>(std::abs(right));
  }
  // The means over 1024 frames, each at most 32768, left in the high 16 bits.
  return (left_sum / output_block_frames) << 16 | right_sum / output_block_frames;
}

}  // namespace

void output_render_block() {
  const uint32_t block = render_block_index;
  std::fill(accumulation, accumulation + output_block_frames, MixFrame{0.0f, 0.0f});
  int32_t done = 0;
  while (done < output_block_frames) {
    if (module.tick_samples_left == 0) {
      int32_t tick_before = module.tick;
      sequencer_tick(&module);
      // Read after the tick, so that a tempo set on this row sets this tick's
      // length; at least one frame, so that the block always moves on.
      module.tick_samples_left = std::max(module.samples_per_tick, 1);
      if (output_tick_hook != nullptr) output_tick_hook(output_frames_rendered, tick_before);
    }
    int32_t n = std::min(module.tick_samples_left, output_block_frames - done);
    mixer_mix(accumulation + done, n);
    output_frames_rendered += static_cast<uint64_t>(n);
    module.tick_samples_left -= n;
    done += n;
  }
  module.elapsed_ms = elapsed_ms_after(output_frames_rendered);
  block_status[block].end_ms.store(module.elapsed_ms);
  output_convert_block(block);
  render_block_index = (block + 1) % output_block_count;
}

void output_convert_block(uint32_t block) {
  int32_t divisor = output_divisor.load(std::memory_order_relaxed);
  if (divisor <= 0) divisor = full_volume_divisor;  // never set: full volume
  int16_t* out = output_buffer + block * output_block_values;
  uint32_t level = divisor == full_volume_divisor ? convert_block<false>(out, divisor) : convert_block<true>(out, divisor);
  block_status[block].level.store(level);
}

DWORD WINAPI output_feeder_thread(LPVOID) {
  MMTIME position{};  // a failed query leaves the byte count as it last was
  for (;;) {
    position.wType = TIME_BYTES;
    waveOutGetPosition(output_device.load(), &position, sizeof position);
    // The block being played: bits 12 to 15 of the byte count, right across
    // its wrap at 2^32, a multiple of the 65,536-byte buffer.
    const uint32_t playing = (position.u.cb >> block_bytes_shift) % output_block_count;
    for (;;) {
      Sleep(feeder_poll_ms);
      if (output_stop.load() != 0) return 0;
      if (render_block_index == playing) break;
      played_block.store((played_block.load() + 1) % output_block_count);
      output_render_block();
    }
  }
}
