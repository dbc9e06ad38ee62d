// Offline rendering of one song: opened on its own qv_song, rendered as fast
// as it goes into its output (a sound file or the tick dump). Nothing here
// is shared between songs, so that several render at once on threads of
// their own.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/cli/cli.h"
#include "wav/wav_file.h"

namespace {

constexpr uint32_t chunk_frames = 1024;  // rendered and written at a time
constexpr int tick_line_room = 320;      // 20 numbers of at most 20 characters and their spaces

const char tick_columns[] =
    "F O R T k period period_offset volume volume_offset panning volume_envelope_value "
    "panning_envelope_value fadeout_volume V final_volume final_pan target_gain_left target_gain_right "
    "step_integer step_fraction\n";

// The tick dump of one song: one line per channel right after each tick,
// where the song stands and what the channel hands its voice. A tick is
// kept back until the render has passed the frame it starts at, so that the
// tick the song ends on, which starts no frame, is not written.
struct TickDump {
  FILE* file = nullptr;
  uint64_t bytes_left = 0;  // what the dump may still take
  bool limit_reached = false;
  std::string pending;      // the lines of the last tick
  uint64_t pending_frame = 0;
  bool has_pending = false;

  void write_pending() {
    if (!has_pending || limit_reached) return;
    has_pending = false;
    if (pending.size() > bytes_left) {
      limit_reached = true;
      return;
    }
    bytes_left -= pending.size();
    std::fwrite(pending.data(), 1, pending.size(), file);
  }
  // Once `frames` are rendered, every tick that starts before them is written.
  void rendered(uint64_t frames) {
    if (has_pending && pending_frame < frames) write_pending();
  }
};

void on_tick(void* user, const qv_tick* tick) {
  auto* dump = static_cast<TickDump*>(user);
  dump->write_pending();
  if (dump->limit_reached) return;
  dump->pending.clear();
  char line[tick_line_room];
  for (int32_t k = 0; k < tick->channel_count; ++k) {
    const qv_tick_channel& c = tick->channels[k];
    const int written = std::snprintf(
        line, sizeof line, "%" PRIu64 " %d %d %d %d %d %d %d %d %d %d %d %d %u %d %d %d %d %u %u\n", tick->frame,
        tick->order, tick->row, tick->tick, k, c.period, c.period_offset, c.volume, c.volume_offset, c.panning,
        c.volume_envelope, c.panning_envelope, c.fadeout_volume, c.voice, c.final_volume, c.final_pan, c.gain_left,
        c.gain_right, c.step_integer, c.step_fraction);
    dump->pending.append(line, static_cast<size_t>(std::clamp(written, 0, tick_line_room - 1)));
  }
  dump->pending_frame = tick->frame;
  dump->has_pending = true;
}

// An estimate of the frames a render of the whole song takes, for the
// progress line: the first pass, and each later one from where the song
// returns.
uint64_t expected_frames(qv_song* song, const CliOptions& options, const SongFacts& facts, uint64_t start_ms) {
  const uint64_t rate = options.shape.rate;
  if (options.seconds > 0) return static_cast<uint64_t>(std::llround(options.seconds * static_cast<double>(rate)));
  const qv_info* info = qv_get_info(song);
  const uint64_t restart_ms = qv_order_ms(song, info->restart_position);
  const uint64_t later_ms = restart_ms != UINT64_MAX && restart_ms < facts.length_ms ? facts.length_ms - restart_ms : facts.length_ms;
  const uint64_t ms = facts.length_ms - std::min(start_ms, facts.length_ms) + static_cast<uint64_t>(options.loops) * later_ms;
  return ms * rate / 1000;
}

struct Render {
  const CliOptions& options;
  const char* path;
  RenderCount* count;
  qv_song* song = nullptr;
  OutputFile output{};
  Encoder encoder{};
  bool encoding = false;

  int fail(const std::string& where, const std::string& reason, int status = exit_failed) {
    if (encoding) encoder_abandon(&encoder);
    encoding = false;
    cli_output_discard(&output);
    if (song != nullptr) qv_close(song);
    song = nullptr;
    return cli_fail(where.c_str(), reason.c_str(), status);
  }
  int run();
};

int Render::run() {
  std::string reason;
  song = cli_open_song(path, options, &reason);
  if (song == nullptr) return cli_fail(path, reason.c_str());
  if (const uint64_t missing = qv_get_info(song)->missing_bytes; missing != 0)
    cli_warn(options, path, (std::to_string(missing) + " bytes missing at the end: the rest plays as silence").c_str());
  const SongFacts facts = cli_song_facts(song, path);
  if (options.seconds == 0 && !facts.ends) return fail(path, "plays without end: give --seconds or a number of loops");
  uint64_t start_ms;
  if (!cli_seek_start(song, options, path, &start_ms)) {
    qv_close(song);
    return exit_usage;
  }
  cli_apply_mutes(song, options);
  std::snprintf(count->title, sizeof count->title, "%s", facts.title.c_str());
  count->total = expected_frames(song, options, facts, start_ms);

  const bool sound = options.mode == CliMode::render;
  const std::string target = cli_output_path(options, path);
  if (!cli_output_open(&output, target, sound ? "wb" : "w")) return fail(target, std::strerror(errno));
  TickDump dump;
  if (sound) {
    if (!encoder_open(&encoder, options.shape, output.file, !output.temporary.empty())) return fail(target, encoder.error);
    encoding = true;
  } else {
    dump.file = output.file;
    std::fputs(tick_columns, dump.file);
    dump.bytes_left = options.ticks_limit != 0 ? options.ticks_limit : UINT64_MAX;
    qv_set_tick_hook(song, on_tick, &dump);
  }

  const float gain = static_cast<float>(std::pow(10.0, options.gain_db / 20));
  // The 16-bit values as the device plays them when nothing changes them,
  // else the floats, amplified and mixed down as asked.
  const bool exact = options.gain_db == 0 && options.shape.channels == 2 && options.shape.encoding == SampleEncoding::s16;
  int16_t values[chunk_frames * 2];
  float floats[chunk_frames * 2];
  uint64_t done = 0;
  // --seconds: that much; else the song's passes, to their end.
  const uint64_t wanted = options.seconds > 0 ? count->total.load() : UINT64_MAX;
  while (done < wanted && !dump.limit_reached) {
    if (cli_signal_received() != 0) {  // nothing is left behind, and nothing said: the signal ends the program
      if (encoding) encoder_abandon(&encoder);
      cli_output_discard(&output);
      qv_close(song);
      return exit_failed;
    }
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(chunk_frames, wanted - done));
    size_t frames;
    if (!sound) {
      frames = qv_render_s16(song, values, ask);
    } else if (exact) {
      frames = qv_render_s16(song, values, ask);
      encoder_write(&encoder, nullptr, values, static_cast<uint32_t>(frames));
    } else {
      frames = qv_render_float(song, floats, ask);
      const bool mono = options.shape.channels == 1;
      for (size_t i = 0; i < frames; ++i) {
        const float left = floats[2 * i] * gain, right = floats[2 * i + 1] * gain;
        if (mono) {
          floats[i] = (left + right) * 0.5f;
        } else {
          floats[2 * i] = left;
          floats[2 * i + 1] = right;
        }
      }
      encoder_write(&encoder, floats, nullptr, static_cast<uint32_t>(frames));
    }
    if (frames == 0) break;  // the end of the last pass
    done += frames;
    dump.rendered(done);
    count->done = done;
    if (sound && encoder.failed) return fail(target, encoder.error);
  }
  if (!sound) {
    dump.rendered(done);
    qv_set_tick_hook(song, nullptr, nullptr);
  }
  qv_close(song);
  song = nullptr;
  if (dump.limit_reached) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "tick dump given up at its limit of %" PRIu64 " bytes; --ticks-limit SIZE allows more (0: no limit)",
                  options.ticks_limit);
    return fail(target, text);
  }
  if (sound) {
    encoding = false;
    if (!encoder_finish(&encoder)) {
      cli_output_discard(&output);
      return cli_fail(target.c_str(), encoder.error.c_str());
    }
  }
  if (!cli_output_commit(&output))
    return cli_fail(target.c_str(), errno != 0 ? std::strerror(errno) : "could not be written in full");
  return exit_ok;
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

int cli_render_song(const CliOptions& options, const char* module_path, RenderCount* count) {
  Render render{options, module_path, count};
  const int status = render.run();
  count->finished = true;
  return status;
}
