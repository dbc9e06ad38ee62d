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
#include "player/sequencer.h"
#include "wav/wav_file.h"

using namespace player;

namespace {

constexpr uint32_t frame_bytes = player_output_format.nBlockAlign;  // two 16-bit values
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

// Renders until `frames_wanted` frames are done, handing each chunk's frames
// (the last one cut short) to `take`; false when a signal asked to stop.
template <typename Take>
bool render_frames(Take take) {
  for (uint64_t done = 0; done < frames_wanted && !tick_limit_reached;) {
    if (cli_signal_received() != 0) return false;
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(chunk_frames, frames_wanted - done));
    player_render(chunk, frames);
    take(chunk, frames);
    done += frames;
  }
  return true;
}

// The WAV header with its final sizes, written first so that the file can go
// to a pipe; the format is the one the device is opened with.
void write_wav_header(FILE* file, uint32_t data_bytes) {
  uint8_t header[wav_header_bytes];
  wav_file_header(header, player_output_format, data_bytes);
  std::fwrite(header, 1, sizeof header, file);
}

// The most frames a WAV file holds (about 6 h 45 min).
constexpr uint64_t wav_most_frames = wav_most_data_bytes / frame_bytes;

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
  if (player_load(module_path, 0, PLAYER_FROM_FILE) == 0) return cli_fail(module_path, load_failure_text(program_song.load_failure));
  cli_warn_if_truncated(options, module_path);
  const PlaySpan span = cli_play_span(options);
  if (options.start_order >= sequencer_order_count(module)) {
    player_stop();
    return cli_fail(module_path, "--start lies beyond the song's orders");
  }
  if (!span.ends) {
    player_stop();
    return cli_fail(module_path, "plays without end: give --seconds or a number of loops");
  }
  frames_wanted = span.by_seconds ? span.end_frames : span.end_frames - std::min(span.start_frames, span.end_frames);
  if (options.mode == CliMode::wav && frames_wanted > wav_most_frames) {
    player_stop();
    return cli_fail(module_path, "is longer than a WAV file holds (6 h 45 min); give --seconds");
  }

  const std::string target = cli_output_path(options, module_path);
  OutputFile output;
  if (!cli_output_open(&output, target, options.mode == CliMode::wav ? "wb" : "w")) {
    const int reason = errno;
    player_stop();
    return cli_fail(target.c_str(), std::strerror(reason));
  }
  bool complete;
  if (options.mode == CliMode::wav) {
    write_wav_header(output.file, static_cast<uint32_t>(frames_wanted * frame_bytes));
    FILE* file = output.file;
    complete = render_frames([file](const int16_t* values, uint32_t frames) {
      std::fwrite(values, frame_bytes, frames, file);
    });
  } else {
    tick_file = output.file;
    std::fputs(tick_columns, tick_file);
    tick_bytes_left = options.ticks_limit != 0 ? options.ticks_limit : UINT64_MAX;
    tick_limit_reached = false;
    program_song.tick_hook = [](void*, const Song&, uint64_t frames_before, int32_t tick_before) {
      write_tick_lines(frames_before, tick_before);
    };
    complete = render_frames([](const int16_t*, uint32_t) {});
    program_song.tick_hook = nullptr;
  }
  player_stop();
  if (!complete) {  // a signal: nothing is left behind
    cli_output_discard(&output);
    return exit_failed;
  }
  // A dump cut at its limit ends after a whole tick: it is kept, and the
  // limit named.
  const bool committed = cli_output_commit(&output);
  if (!committed) return cli_fail(target.c_str(), errno != 0 ? std::strerror(errno) : "could not be written in full");
  if (tick_limit_reached) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "tick dump stopped at its limit of %" PRIu64 " bytes; --ticks-limit SIZE allows more (0: no limit)",
                  options.ticks_limit);
    return cli_fail(target.c_str(), reason);
  }
  return exit_ok;
}
