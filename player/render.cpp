// Rendering into the caller's buffer: the block renderer run whenever the
// caller asks for more frames than the block in hand still holds. Blocks are
// cut exactly as on the device, so the caller gets the device's values
// however it cuts its requests.
#include <algorithm>
#include <cstring>

#include "player/song.h"

namespace player {

namespace {

constexpr int32_t silent_above = output_full_volume_divisor * 32768;  // a larger divisor turns every value into 0
constexpr float float_unit = 1.0f / 32768.0f;  // a power of two: dividing by it is exact

bool none_in_hand(const Song& song) { return song.block_used >= static_cast<int32_t>(song.block_frames); }

// Hands out up to `frames` frames block by block: `take(first_frame_of_block,
// count, frames_done_before)` copies them. Where a whole block is wanted from
// its first frame and none is in hand, `whole(frames_done_before)` may render
// it straight into its place and say so. Stops at the end of the last pass.
template <typename Take, typename Whole>
size_t render(Song& song, size_t frames, Take take, Whole whole) {
  size_t done = 0;
  while (done < frames) {
    if (none_in_hand(song)) {
      if (song.ended) break;
      if (frames - done >= output_block_frames && whole(done)) {
        done += song.block_frames;
        song.frames_delivered += song.block_frames;
        song.block_used = static_cast<int32_t>(song.block_frames);  // handed out whole: still none in hand
        continue;
      }
      // A block handed out in pieces keeps its sums: a float request may take the rest.
      song.hand_block_start = song.frames_rendered;
      song_render_block(song, song.block, true);
      song.block_used = 0;
      if (song.block_frames == 0) break;
    }
    const size_t left = static_cast<size_t>(song.block_frames) - static_cast<size_t>(song.block_used);
    const size_t n = std::min(left, frames - done);
    take(song.block_used, n, done);
    song.block_used += static_cast<int32_t>(n);
    done += n;
    song.frames_delivered += n;
  }
  return done;
}

}  // namespace

// A whole block goes straight into the caller's buffer, saving the copy.
size_t song_render_s16(Song& song, int16_t* out, size_t frames) {
  return render(
      song, frames,
      [&song, out](int32_t first, size_t count, size_t done) {
        std::memcpy(out + done * output_channels, song.block + first * output_channels,
                    count * output_channels * sizeof(int16_t));
      },
      [&song, out](size_t done) {
        song_render_block(song, out + done * output_channels, false);
        return true;
      });
}

size_t song_render_float(Song& song, float* out, size_t frames) {
  const int32_t divisor = song.divisor.load(std::memory_order_relaxed);
  const float scale = divisor <= 0 || divisor == output_full_volume_divisor ? float_unit
                      : divisor > silent_above ? 0.0f
                                               : float_unit * (static_cast<float>(output_full_volume_divisor) / static_cast<float>(divisor));
  return render(
      song, frames,
      [&song, out, scale](int32_t first, size_t count, size_t done) {
        float* to = out + done * output_channels;
        const MixFrame* sums = song.accumulation + first;
        for (size_t k = 0; k < count; ++k) {
          to[2 * k] = sums[k].left * scale;
          to[2 * k + 1] = sums[k].right * scale;
        }
      },
      [](size_t) { return false; });  // the sums are read from the accumulation area
}

void song_seek_order(Song& song, int32_t order, int32_t row) {
  song.seek_row.store(row, std::memory_order_relaxed);
  song.seek_order.store(order, std::memory_order_release);
  song.block_used = static_cast<int32_t>(song.block_frames);  // the rest of the block in hand is dropped
}

uint32_t song_level(const Song& song) {
  return none_in_hand(song) && song.frames_delivered == 0 ? 0 : song.block_level;
}

uint32_t song_block_tempo(const Song& song) {
  return none_in_hand(song) && song.frames_delivered == 0 ? 0 : song.block_tempo;
}

uint32_t song_position_now(const Song& song) {
  if (song.frames_delivered == 0) return 0;
  // After a seek the block in hand is gone; the last frame was still the old block's.
  return song_block_position_at(song, std::max(song.block_used, 1) - 1);
}

}  // namespace player
