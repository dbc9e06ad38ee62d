// Rendering into the caller's buffer: the module set up as for playing, then
// the block renderer run whenever the caller asks for more frames than the
// block in hand still holds. Blocks are cut exactly as on the device, so the
// caller gets the device's values however it cuts its requests.
#include <algorithm>
#include <cstring>

#include "player/mixer.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"

using namespace player;

bool player::render_loaded;

namespace {

constexpr int32_t silent_above = output_full_volume_divisor * 32768;     // a larger divisor turns every value into 0
constexpr float float_unit = 1.0f / 32768.0f;     // a power of two: dividing by it is exact

uint32_t block_slot;                              // the block in hand, in the output buffer
int32_t block_used = output_block_frames;         // its frames already handed out; all: none in hand
uint64_t frames_delivered;                        // since player_load

// Makes sure a block with frames left is in hand; returns how many it has.
int32_t block_in_hand() {
  if (block_used == output_block_frames) {
    block_slot = render_block_index;
    // A block handed out in pieces keeps its sums: a float request may take the rest.
    output_render_block_into(output_buffer + block_slot * output_block_values, true);
    block_used = 0;
  }
  return output_block_frames - block_used;
}

// Hands out `frames` frames block by block: `take(first_frame_of_block, count,
// frames_done_before)` copies them. Where a whole block is wanted from its
// first frame and none is in hand, `whole(frames_done_before)` may render it
// straight into its place and say so.
template <typename Take, typename Whole>
uint32_t render(uint32_t frames, Take take, Whole whole) {
  if (!render_loaded) return 0;
  for (uint32_t done = 0; done < frames;) {
    if (block_used == output_block_frames && frames - done >= output_block_frames && whole(done)) {
      done += output_block_frames;
      frames_delivered += output_block_frames;
      continue;  // handed out whole: still none in hand
    }
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(block_in_hand()), frames - done);
    take(block_used, n, done);
    block_used += static_cast<int32_t>(n);
    done += n;
    frames_delivered += n;
  }
  return frames;
}

}  // namespace

int32_t player_load(const void* source, uintptr_t second, int32_t mode) {
  player_stop();
  player_failure = PlayFailure::none;
  if (source == nullptr) return 0;
  input_source_select(mode, second);
  if (player_prepare(source) == 0) {
    player_failure = PlayFailure::module;
    return player_stop();
  }
  render_loaded = true;
  return 1;
}

void player::render_release() {
  render_loaded = false;
  block_used = output_block_frames;
  frames_delivered = 0;
  block_positions = BlockPositions{};
  output_seek_order.store(-1);
}

// A whole block goes straight into the caller's buffer, saving the copy.
uint32_t player_render(int16_t* out, uint32_t frames) {
  return render(
      frames,
      [out](int32_t first, uint32_t count, uint32_t done) {
        const int16_t* block = output_buffer + block_slot * output_block_values;
        std::memcpy(out + done * output_channels, block + first * output_channels, count * output_channels * sizeof(int16_t));
      },
      [out](uint32_t done) {
        block_slot = render_block_index;
        output_render_block_into(out + done * output_channels, false);
        return true;
      });
}

uint32_t player_render_float(float* out, uint32_t frames) {
  const int32_t divisor = output_divisor.load(std::memory_order_relaxed);
  const float scale = divisor <= 0 || divisor == output_full_volume_divisor ? float_unit
                      : divisor > silent_above ? 0.0f
                                               : float_unit * (static_cast<float>(output_full_volume_divisor) / static_cast<float>(divisor));
  return render(
      frames,
      [out, scale](int32_t first, uint32_t count, uint32_t done) {
        float* to = out + done * output_channels;
        for (uint32_t k = 0; k < count; ++k) {
          to[2 * k] = accumulation[first + k].left * scale;
          to[2 * k + 1] = accumulation[first + k].right * scale;
        }
      },
      [](uint32_t) { return false; });  // the sums are read from the accumulation area
}

int32_t player_seek_order(int32_t order) {
  const bool loaded = render_loaded || output_device.load() != nullptr;
  if (!loaded || order < 0 || order >= sequencer_order_count(module)) return 0;
  output_seek_order.store(order, std::memory_order_release);
  if (render_loaded) block_used = output_block_frames;  // the rest of the block in hand is dropped
  return 1;
}

uint32_t player::render_level() {
  return block_used == output_block_frames && frames_delivered == 0 ? 0 : block_status[block_slot].level.load();
}

// Counted as the song time on the device is.
uint32_t player::render_time() { return static_cast<uint32_t>(playback_ms_after(frames_delivered)); }

uint32_t player::render_tempo() {
  return block_used == output_block_frames && frames_delivered == 0 ? 0 : block_status[block_slot].tempo.load();
}

uint32_t player::render_position() {
  if (frames_delivered == 0) return 0;
  // After a seek the block in hand is gone; the last frame was still the old block's.
  return block_position_at(std::max(block_used, 1) - 1);
}
