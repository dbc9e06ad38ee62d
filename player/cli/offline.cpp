// Offline rendering: the module loaded for rendering into our own buffer,
// then rendered as fast as it goes, with no device and no feeder thread.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/channel.h"
#include "player/cli/cli.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/wav_file.h"
#include "player/cli/progress.h"
#include "player/sequencer.h"

using namespace player;

namespace {

constexpr uint32_t chunk_frames = output_block_frames;  // rendered and written at a time: one block

FILE* tick_file;
uint64_t frames_wanted;
uint64_t tick_bytes_left;    // what the dump may still take
bool tick_limit_reached;     // a tick's lines did not fit: rendering stops
constexpr int tick_line_room = 320;  // 20 numbers of at most 20 characters and their spaces

// One line per channel right after each tick: where the song stands and what
// the channel hands its voice. A tick is written whole or not at all.
void write_tick_lines(uint64_t frames_before, int32_t tick_before) {
  if (frames_before >= frames_wanted || tick_limit_reached) return;
  char lines[channel_max * tick_line_room];
  size_t length = 0;
  for (int k = 0; k < module.channel_count; ++k) {
    const Channel& c = channels[k];
    const Voice& v = *c.voice;
    int written = std::snprintf(
        lines + length, tick_line_room, "%" PRIu64 " %d %d %d %d %d %d %d %d %d %d %d %d %u %d %d %d %d %u %u\n",
        frames_before, module.order, module.row, tick_before, k, c.period, c.period_offset, c.volume,
        c.volume_offset, c.panning, c.volume_envelope_value, c.panning_envelope_value, c.fadeout_volume, v.index,
        v.final_volume, v.final_pan, v.target_gain_left, v.target_gain_right, v.step_integer, v.step_fraction);
    length += static_cast<size_t>(std::clamp(written, 0, tick_line_room - 1));
  }
  if (length > tick_bytes_left) {
    tick_limit_reached = true;
    return;
  }
  tick_bytes_left -= length;
  std::fwrite(lines, 1, length, tick_file);
}

const char tick_columns[] =
    "F O R T k period period_offset volume volume_offset panning volume_envelope_value "
    "panning_envelope_value fadeout_volume V final_volume final_pan target_gain_left target_gain_right "
    "step_integer step_fraction\n";

int16_t chunk[chunk_frames * 2];
float float_chunk[chunk_frames * 2];
Progress progress;

// Renders until `frames_wanted` frames are done, handing each chunk's frames
// (the last one cut short) to `take`; false when a signal asked to stop.
template <typename Take>
bool render_frames(Take take) {
  for (uint64_t done = 0; done < frames_wanted && !tick_limit_reached;) {
    if (cli_signal_received() != 0) return false;
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(chunk_frames, frames_wanted - done));
    take(frames);
    done += frames;
    progress_update(&progress, done);
  }
  return true;
}

// One chunk of the render in the output's shape: the 16-bit values as the
// device plays them when nothing changes them, else the floats, amplified
// and mixed down as asked.
void render_chunk(Encoder* encoder, uint32_t frames, float gain, bool exact) {
  if (exact) {
    player_render(chunk, frames);
    encoder_write(encoder, nullptr, chunk, frames);
    return;
  }
  player_render_float(float_chunk, frames);
  const bool mono = encoder->shape.channels == 1;
  for (uint32_t i = 0; i < frames; ++i) {
    const float left = float_chunk[2 * i] * gain, right = float_chunk[2 * i + 1] * gain;
    if (mono) {
      float_chunk[i] = (left + right) * 0.5f;
    } else {
      float_chunk[2 * i] = left;
      float_chunk[2 * i + 1] = right;
    }
  }
  encoder_write(encoder, float_chunk, nullptr, frames);
}

}  // namespace

bool cli_parse_size(const char* text, uint64_t* bytes) {
  if (*text < '0' || *text > '9') return false;
  char* end;
  errno = 0;
  const unsigned long long number = std::strtoull(text, &end, 10);
  int shift = 0;
  if (*end != '\0') {
    const char* const units = "KMG";
    const char* unit = std::strchr(units, *end);
    if (unit == nullptr || *unit == '\0' || end[1] != '\0') return false;
    shift = 10 * static_cast<int>(unit - units + 1);
  }
  if (errno == ERANGE || number > (UINT64_MAX >> shift)) return false;
  *bytes = static_cast<uint64_t>(number) << shift;
  return true;
}

int cli_render_offline(const CliOptions& options, const char* module_path) {
  playback_start_order = options.start_order;  // --start: the render begins there
  if (player_load(module_path, 0, PLAYER_FROM_FILE) == 0) return cli_fail(module_path, load_failure_text(module_load_failure));
  cli_warn_if_truncated(options, module_path);
  const PlaySpan span = cli_play_span(options);
  if (options.start_order > 0 && options.start_order >= sequencer_order_count(module)) {
    player_stop();
    return cli_fail(module_path, "--start lies beyond the song's orders", exit_usage);
  }
  if (!span.ends) {
    player_stop();
    return cli_fail(module_path, "plays without end: give --seconds or a number of loops");
  }
  frames_wanted = span.by_seconds ? span.end_frames : span.end_frames - std::min(span.start_frames, span.end_frames);
  const bool sound = options.mode == CliMode::render;
  const uint32_t frame_bytes = sound ? output_frame_bytes(options.shape) : 0;
  if (sound && std::strcmp(options.shape.format->name, "wav") == 0 && frames_wanted > wav_most_data_bytes / frame_bytes) {
    player_stop();
    return cli_fail(module_path, "is longer than a WAV file holds; give --seconds");
  }

  const std::string target = cli_output_path(options, module_path);
  OutputFile output;
  if (!cli_output_open(&output, target, sound ? "wb" : "w")) {
    const int reason = errno;
    player_stop();
    return cli_fail(target.c_str(), std::strerror(reason));
  }
  std::string title = cli_song_title();
  if (title.empty()) {
    title = module_path;
    if (const size_t slash = title.rfind('/'); slash != std::string::npos) title.erase(0, slash + 1);
  }
  progress_begin(&progress, !options.quiet, cli_shown(title.c_str(), 0), frames_wanted);
  bool complete;
  Encoder encoder;
  if (sound) {
    if (!encoder_open(&encoder, options.shape, output.file, !output.temporary.empty(), frames_wanted)) {
      player_stop();
      cli_output_discard(&output);
      return cli_fail(target.c_str(), encoder.error.c_str());
    }
    const float gain = static_cast<float>(std::pow(10.0, options.gain_db / 20));
    const bool exact = options.gain_db == 0 && options.shape.channels == 2 && options.shape.encoding == SampleEncoding::s16;
    complete = render_frames([&](uint32_t frames) { render_chunk(&encoder, frames, gain, exact); });
  } else {
    tick_file = output.file;
    std::fputs(tick_columns, tick_file);
    tick_bytes_left = options.ticks_limit != 0 ? options.ticks_limit : UINT64_MAX;
    tick_limit_reached = false;
    output_tick_hook = write_tick_lines;
    complete = render_frames([](uint32_t frames) { player_render(chunk, frames); });
    output_tick_hook = nullptr;
  }
  progress_end(&progress);
  player_stop();
  if (!complete || tick_limit_reached) {  // a signal, or a dump over its limit: nothing is left behind
    if (sound) encoder_abandon(&encoder);
    cli_output_discard(&output);
    if (!tick_limit_reached) return exit_failed;
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "tick dump given up at its limit of %" PRIu64 " bytes; --ticks-limit SIZE allows more (0: no limit)",
                  options.ticks_limit);
    return cli_fail(target.c_str(), reason);
  }
  if (sound && !encoder_finish(&encoder)) {
    cli_output_discard(&output);
    return cli_fail(target.c_str(), encoder.error.c_str());
  }
  const bool committed = cli_output_commit(&output);
  if (!committed) return cli_fail(target.c_str(), errno != 0 ? std::strerror(errno) : "could not be written in full");
  return exit_ok;
}
