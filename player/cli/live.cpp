// Live play: each file in turn on the sound device, one status line kept up
// to date on a terminal, keys read raw from it.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "player/cli/cli.h"
#include "player/cli/status_line.h"
#include "player/cli/terminal.h"
#include "player/module.h"
#include "player/output.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"

using namespace player;

namespace {

constexpr int refresh_ms = 50;       // the status line is redrawn 20 times a second
constexpr int sequence_wait_ms = 25; // how long the rest of an escape sequence may take to come
constexpr uint32_t volume_step = 4;  // + and - move the volume by 4 of 64
constexpr uint32_t full_volume = 64;
constexpr char escape_key = 27;
// On the device a seek is heard once the blocks already in its buffer have
// played: the 15 after the one being heard, 1,024 frames each.
constexpr uint32_t buffered_ms = playback_ms_after((output_block_count - 1) * output_block_frames);

enum class Outcome { next, previous, quit, failed, no_device };

enum class Key { none, pause, louder, softer, back, forward, next, previous, quit };

// Song time that follows the position: the time played (which player_get_time
// counts on across seeks) moved by each seek, from the moment the seek is
// heard, to the time at which the song first reached the order sought.
struct SongClock {
  int64_t offset_ms = 0;
  bool pending = false;
  uint32_t pending_at_ms = 0;  // played time at which the seek is heard
  int64_t pending_offset_ms = 0;
  int32_t pending_order = 0;

  void seek(int32_t order, uint32_t delay_ms) {
    const uint32_t heard_at = player_get_time() + delay_ms;
    // An order the song never plays keeps the clock where it stands.
    const uint64_t order_frames = cli_order_frames(order, UINT64_MAX);
    const uint64_t order_ms = order_frames != UINT64_MAX ? playback_ms_after(order_frames) : now_ms();
    pending = true;
    pending_at_ms = heard_at;
    pending_offset_ms = static_cast<int64_t>(order_ms) - heard_at;
    pending_order = order;
  }
  uint64_t now_ms() {
    const uint32_t played = player_get_time();
    if (pending && played >= pending_at_ms) {
      offset_ms = pending_offset_ms;
      pending = false;
    }
    return static_cast<uint64_t>(std::max<int64_t>(0, played + offset_ms));
  }
};

// The keys in what one read brought: a lone Escape quits, the arrows'
// escape sequences (ESC [ C, ESC O C and the like) move by orders.
Key key_of(const char* keys, ssize_t count, ssize_t* at) {
  const char c = keys[(*at)++];
  if (c == escape_key) {
    if (*at >= count) return Key::quit;
    if (keys[*at] != '[' && keys[*at] != 'O') return Key::quit;
    ++*at;
    while (*at < count && keys[*at] >= '0' && keys[*at] <= '9') ++*at;  // parameters, as in ESC [ 1 ; 5 C
    while (*at < count && keys[*at] == ';') {
      ++*at;
      while (*at < count && keys[*at] >= '0' && keys[*at] <= '9') ++*at;
    }
    if (*at >= count) return Key::none;
    const char final_byte = keys[(*at)++];
    return final_byte == 'D' ? Key::back : final_byte == 'C' ? Key::forward : Key::none;
  }
  switch (c) {
    case ' ': return Key::pause;
    case '+': case '=': return Key::louder;
    case '-': case '_': return Key::softer;
    case 'n': case 'N': return Key::next;
    case 'p': case 'P': return Key::previous;
    case 'q': case 'Q': return Key::quit;
    default: return Key::none;
  }
}

struct Live {
  const CliOptions& options;
  bool status_shown;   // the status line goes to a terminal on stdout
  bool input_open = true;
  uint32_t volume = full_volume;
  bool line_drawn = false;

  // Reads what keys have come within `wait_ms`, into `keys`; 0 for none.
  ssize_t read_keys(char* keys, size_t size, int wait_ms) {
    if (!input_open) {
      poll(nullptr, 0, wait_ms);
      return 0;
    }
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, wait_ms) <= 0) return 0;
    ssize_t count = read(STDIN_FILENO, keys, size);
    if (count <= 0) {
      if (count == 0 || errno != EINTR) input_open = false;
      return 0;
    }
    // An escape at the end may be the start of a sequence still on its way.
    if (keys[count - 1] == escape_key && static_cast<size_t>(count) < size) {
      pollfd more = {STDIN_FILENO, POLLIN, 0};
      if (poll(&more, 1, sequence_wait_ms) > 0) {
        const ssize_t rest = read(STDIN_FILENO, keys + count, size - static_cast<size_t>(count));
        if (rest > 0) count += rest;
      }
    }
    return count;
  }

  void end_line() {
    if (line_drawn) std::fputs("\n", stdout);
    std::fflush(stdout);
    line_drawn = false;
  }

  Outcome play(const char* path, uint32_t file, uint32_t files);
};

std::string base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

Outcome Live::play(const char* path, uint32_t file, uint32_t files) {
  if (const char* reason = cli_unreadable(path)) {
    cli_fail(path, reason);
    return Outcome::failed;
  }
  player_set_volume(volume);
  playback_start_order = options.start_order;  // --start: the buffer is filled from there on
  program_song.load_failure = LoadFailure::ok;
  if (player_play(path, 0, PLAYER_FROM_FILE) == 0) {
    if (program_song.load_failure == LoadFailure::ok) {  // no load failed: the device or the thread did
      cli_fail(path, "no sound device could be opened");
      return Outcome::no_device;
    }
    cli_fail(path, load_failure_text(program_song.load_failure));
    return Outcome::failed;
  }
  cli_warn_if_truncated(options, path);
  SongClock clock;
  const int32_t orders = sequencer_order_count(module);
  if (options.start_order >= orders) {
    player_stop();
    cli_fail(path, "--start lies beyond the song's orders");
    return Outcome::failed;
  }
  clock.offset_ms = static_cast<int64_t>(playback_ms_after(cli_order_frames(options.start_order, 0)));

  StatusFields fields;
  fields.title = cli_song_title();
  if (fields.title.empty()) fields.title = base_name(path);
  fields.length_ms = player_song_length_ms();
  fields.orders = static_cast<uint32_t>(std::max(orders, 1));
  fields.patterns = std::max<uint32_t>(module.pattern_count, 1);
  fields.rows = 1;
  for (uint32_t p = 0; p < module.pattern_count; ++p) fields.rows = std::max<uint32_t>(fields.rows, module.patterns[p].row_count);
  fields.file = file;
  fields.files = files;
  if (!options.quiet && !status_shown) {
    std::printf("%s \xe2\x80\x94 %s\n", fields.title.c_str(),
                fields.length_ms != 0 ? status_time(fields.length_ms, false).c_str() : "no end");
    std::fflush(stdout);
  }

  const PlaySpan span = cli_play_span(options);
  const uint32_t end_ms = static_cast<uint32_t>(std::min<uint64_t>(playback_ms_after(span.end_frames), UINT32_MAX));
  bool paused = false;
  Outcome outcome = Outcome::next;
  for (bool done = false; !done;) {
    char keys[64];
    const ssize_t count = read_keys(keys, sizeof keys, refresh_ms);
    for (ssize_t at = 0; at < count && !done;) {
      const uint32_t heard_order = player_get_position() >> 16;
      const int32_t current = clock.pending ? clock.pending_order : static_cast<int32_t>(heard_order);
      switch (key_of(keys, count, &at)) {
        case Key::pause:
          paused = !paused;
          paused ? player_pause() : player_resume();
          break;
        case Key::louder: volume = std::min(volume + volume_step, full_volume); player_set_volume(volume); break;
        case Key::softer: volume = volume > volume_step ? volume - volume_step : 0; player_set_volume(volume); break;
        case Key::back: {
          const int32_t target = std::max(current - 1, 0);
          if (player_seek_order(target) != 0) clock.seek(target, buffered_ms);
          break;
        }
        case Key::forward:
          if (current + 1 >= orders) {
            done = true;  // past the last order: the song is over
          } else if (player_seek_order(current + 1) != 0) {
            clock.seek(current + 1, buffered_ms);
          }
          break;
        case Key::next: done = true; break;
        case Key::previous: outcome = Outcome::previous; done = true; break;
        case Key::quit: outcome = Outcome::quit; done = true; break;
        case Key::none: break;
      }
    }
    if (cli_signal_received() != 0) {
      outcome = Outcome::quit;
      done = true;
    }
    const uint64_t song_ms = clock.now_ms();
    if (span.ends && (span.by_seconds ? player_get_time() >= end_ms : song_ms >= end_ms)) done = true;
    if (status_shown) {
      const uint32_t position = player_get_position();
      const uint32_t tempo = player_get_tempo();
      fields.time_ms = cli_time_in_pass(song_ms);
      fields.order = position >> 16;
      fields.row = position & 0xFFFF;
      fields.pattern = module.order_table[fields.order & 0xFF];
      fields.speed = tempo >> 16;
      fields.bpm = tempo & 0xFFFF;
      fields.level = player_get_level();
      fields.paused = paused;
      fields.volume = volume;
      std::printf("\r%s\x1b[K", status_line(fields, terminal_width(STDOUT_FILENO)).c_str());
      std::fflush(stdout);
      line_drawn = true;
    }
  }
  player_stop();
  end_line();
  return outcome;
}

}  // namespace

int cli_play_live(const CliOptions& options) {
  Live live{options, !options.quiet && isatty(STDOUT_FILENO) != 0};
  terminal_enter_raw();
  int status = exit_ok;
  const size_t files = options.files.size();
  for (size_t index = 0, step = 1; index < files;) {
    const Outcome outcome = live.play(options.files[index], static_cast<uint32_t>(index + 1), static_cast<uint32_t>(files));
    if (cli_signal_received() != 0) break;
    if (outcome == Outcome::quit) break;
    if (outcome == Outcome::no_device) {
      status = exit_failed;
      break;
    }
    if (outcome == Outcome::failed) status = exit_failed;
    // A file that fails is passed over in the direction the listener went.
    if (outcome == Outcome::previous) step = index > 0 ? SIZE_MAX : 0;
    if (outcome == Outcome::next) step = 1;
    if (outcome == Outcome::failed && (step == 0 || (step == SIZE_MAX && index == 0))) step = 1;  // nothing before it: go on forward
    index += step;
  }
  live.end_line();
  terminal_leave_raw();
  if (cli_signal_received() != 0) cli_exit_for_signal(cli_signal_received());
  return status;
}
