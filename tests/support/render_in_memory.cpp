// The block renderer's loop without the 16-bit conversion: the accumulation
// area is the block; it is cleared at the start of every block.
#include "tests/support/render_in_memory.h"

#include <algorithm>

#include "player/module.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"

using namespace player;

namespace {

constexpr int32_t block_frames = 1024;  // the output's block: the mixer is never called across one
MixFrame block[block_frames];
int32_t block_done = block_frames;      // a full block: the next frame starts a new one
int64_t frames_done = 0;

// Renders until `frames` frames or `ticks` ticks more are done, whichever comes first.
void render(int64_t frames, int64_t ticks, std::vector<MixFrame>* out) {
  while (frames > 0) {
    if (module.tick_samples_left == 0) {
      if (ticks == 0) return;
      sequencer_tick(program_song);
      module.tick_samples_left = std::max(module.samples_per_tick, 1);
      ticks -= 1;
    }
    if (block_done == block_frames) {
      std::fill(block, block + block_frames, MixFrame{0.0f, 0.0f});
      block_done = 0;
    }
    const int32_t n = static_cast<int32_t>(
        std::min<int64_t>({module.tick_samples_left, block_frames - block_done, frames}));
    mixer_mix(program_song, block + block_done, n);
    if (out != nullptr) out->insert(out->end(), block + block_done, block + block_done + n);
    module.tick_samples_left -= n;
    block_done += n;
    frames_done += n;
    frames -= n;
  }
}

}  // namespace

bool render_load(const std::vector<uint8_t>& bytes) {
  player_stop();
  block_done = block_frames;
  frames_done = 0;
  static SourceReader reader;
  input_source_select(reader, 1, bytes.size());  // 1: a memory block of that size
  return player_prepare(reader, bytes.data()) != 0;
}

void render_frames(int64_t frames, std::vector<MixFrame>* out) { render(frames, -1, out); }

void render_ticks(int64_t ticks, std::vector<MixFrame>* out) { render(INT64_MAX, ticks, out); }

int64_t render_frames_done() { return frames_done; }
