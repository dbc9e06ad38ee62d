// Offline rendering: the module set up as for playing, then the block
// renderer run as fast as it goes, with no device and no feeder thread.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "platform/posix/wav_file.h"
#include "player/channel.h"
#include "player/cli/cli.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"

namespace {

constexpr uint32_t output_rate = 44100;
constexpr uint32_t frame_bytes = 4;  // two 16-bit values
constexpr int32_t file_mode = 2;     // player_play's mode for a path

FILE* tick_file;
uint64_t frames_wanted;

// One line per channel right after each tick: where the song stands and what
// the channel hands its voice.
void write_tick_lines(uint64_t frames_before, int32_t tick_before) {
  if (frames_before >= frames_wanted) return;
  for (int k = 0; k < module.channel_count; ++k) {
    const Channel& c = channels[k];
    const Voice& v = *c.voice;
    std::fprintf(tick_file,
                 "%" PRIu64 " %d %d %d %d %d %d %d %d %d %d %d %d %u %d %d %d %d %u %u\n", frames_before,
                 module.order, module.row, tick_before, k, c.period, c.period_offset, c.volume, c.volume_offset,
                 c.panning, c.volume_envelope_value, c.panning_envelope_value, c.fadeout_volume, v.index,
                 v.final_volume, v.final_pan, v.target_gain_left, v.target_gain_right, v.step_integer,
                 v.step_fraction);
  }
}

const char tick_columns[] =
    "F O R T k period period_offset volume volume_offset panning volume_envelope_value "
    "panning_envelope_value fadeout_volume V final_volume final_pan target_gain_left target_gain_right "
    "step_integer step_fraction\n";

// Renders blocks until `frames_wanted` frames are done, handing each block's
// frames (the last one cut short) to `take`.
template <typename Take>
void render_frames(Take take) {
  for (uint64_t done = 0; done < frames_wanted;) {
    const uint32_t block = render_block_index;
    output_render_block();
    uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(output_block_frames, frames_wanted - done));
    take(output_buffer + block * output_block_values, frames);
    done += frames;
  }
}

}  // namespace

int cli_render_offline(const CliOptions& options) {
  const double seconds = options.seconds > 0 ? options.seconds : offline_default_seconds;
  frames_wanted = static_cast<uint64_t>(std::llround(seconds * output_rate));

  player_stop();
  input_source_select(file_mode, 0);
  if (player_load(options.module_path) == 0) {
    player_stop();
    return cli_fail(options.module_path, load_failure_text(module_load_failure));
  }

  bool written;
  if (options.mode == CliMode::wav) {
    // PCM, 2 channels, 44,100 frames a second, 16 bits: as the device is opened.
    constexpr WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, output_rate, output_rate * frame_bytes, frame_bytes, 16, 0};
    WavFile wav;
    if (!wav_file_create(&wav, options.output, format)) {
      player_stop();
      return cli_fail(options.output, "cannot be created");
    }
    render_frames([&wav](const int16_t* values, uint32_t frames) { wav_file_append(&wav, values, frames * frame_bytes); });
    written = wav_file_finish(&wav);
  } else {
    tick_file = std::fopen(options.output, "w");
    if (tick_file == nullptr) {
      player_stop();
      return cli_fail(options.output, "cannot be created");
    }
    std::fputs(tick_columns, tick_file);
    output_tick_hook = write_tick_lines;
    render_frames([](const int16_t*, uint32_t) {});
    output_tick_hook = nullptr;
    written = !std::ferror(tick_file);
    written = std::fclose(tick_file) == 0 && written;
  }
  player_stop();
  return written ? 0 : cli_fail(options.output, "could not be written in full");
}
