// The block renderer's loop without the 16-bit conversion: the render's own
// block is the accumulation area; it is cleared at the start of every block.
#include "tests/support/render_in_memory.h"

#include <algorithm>

#include "player/input_sources.h"
#include "player/sequencer.h"

using namespace player;

namespace {

constexpr int32_t block_frames = 1024;  // the output's block: the mixer is never called across one

// Renders until `frames` frames or `ticks` ticks more are done, whichever comes first.
void render(MemoryRender& r, int64_t frames, int64_t ticks, std::vector<MixFrame>* out) {
  Song& song = r.song;
  while (frames > 0) {
    if (song.tick_samples_left == 0) {
      if (ticks == 0) return;
      sequencer_tick(song);
      song.tick_samples_left = std::max(song.samples_per_tick, 1);
      ticks -= 1;
    }
    if (r.block_done == block_frames) {
      std::fill(r.block, r.block + block_frames, MixFrame{0.0f, 0.0f});
      r.block_done = 0;
    }
    const int32_t n = static_cast<int32_t>(std::min<int64_t>({song.tick_samples_left, block_frames - r.block_done, frames}));
    mixer_mix(song, r.block + r.block_done, n);
    if (out != nullptr) out->insert(out->end(), r.block + r.block_done, r.block + r.block_done + n);
    song.tick_samples_left -= n;
    r.block_done += n;
    r.frames_done += n;
    frames -= n;
  }
}

}  // namespace

bool render_load(MemoryRender& r, const std::vector<uint8_t>& bytes) {
  r.block_done = block_frames;
  r.frames_done = 0;
  static SourceReader reader;  // large; the tests load on one thread
  input_source_select(reader, 1, bytes.size());  // 1: a memory block of that size
  const bool loaded = song_open(r.song, reader, bytes.data(), 44100, 0) != 0;
  r.song.passes = -1;  // played without end, as the program-wide song is
  return loaded;
}

void render_frames(MemoryRender& r, int64_t frames, std::vector<MixFrame>* out) { render(r, frames, -1, out); }

void render_ticks(MemoryRender& r, int64_t ticks, std::vector<MixFrame>* out) { render(r, INT64_MAX, ticks, out); }
