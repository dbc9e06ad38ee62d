// Live play: each file in turn on the sound device, one status line kept up
// to date on a terminal, keys read raw from it.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "player/cli/cli.h"
#include "player/cli/status_line.h"
#include "player/cli/terminal.h"

namespace {

constexpr int refresh_ms = 50;       // the status line is redrawn 20 times a second
constexpr int sequence_wait_ms = 25; // how long the rest of an escape sequence may take to come
constexpr int volume_step = 4;       // + and - move the volume by 4 of 64
constexpr int full_volume = 64;
constexpr char escape_key = 27;
constexpr uint64_t short_seek_ms = 5000;  // , and .
constexpr uint64_t long_seek_ms = 30000;  // < and >
constexpr int keyed_channels = 10;        // 1..9 and 0 toggle channels 1..10
constexpr uint64_t seek_heard_within_ms = 1000;  // a time seek is taken as heard once the time is this close past it

enum class Outcome { next, previous, quit, failed, refused, no_device };

enum class Key { none, pause, louder, softer, back, forward, later, earlier, next, previous, help, channel, unmute, quit };

// The keys, each with what it does, as `h` shows them.
const char* const key_entries[] = {
    "space pause/resume", "+ - volume", "left/right arrow one order back/forward", ", . 5 s back/forward",
    "< > 30 s back/forward", "1..0 mute/unmute channel 1..10", "! unmute all", "n p next/previous file",
    "h ? these keys", "q Escape quit",
};

// The keys' lines, "keys:" and the entries after it, each line at most
// width - 1 characters: the entries run on, broken between words where a
// line is full, each line after the first indented under the first entry.
std::string keys_text(int width) {
  const size_t most = static_cast<size_t>(std::max(width - 1, 20));
  const std::string indent = "     ";
  std::string words;
  for (const char* entry : key_entries) words += std::string(words.empty() ? "" : ", ") + entry;
  std::string text = "keys:", line = text;
  for (size_t at = 0; at < words.size();) {
    size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    if (line.size() + 1 + word.size() > most && line.size() > indent.size()) {
      text += "\n" + indent;
      line = indent;
    }
    text += " " + word;
    line += " " + word;
    at = end + 1;
  }
  return text + "\n";
}

struct KeyPress {
  Key key = Key::none;
  int64_t seek_ms = 0;  // earlier, later: by how much
  int channel = 0;      // channel: which, from 0
};

// The keys in what one read brought: a lone Escape quits, the arrows'
// escape sequences (ESC [ C, ESC O C and the like) move by orders.
KeyPress key_of(const char* keys, ssize_t count, ssize_t* at) {
  const char c = keys[(*at)++];
  KeyPress press;
  if (c == escape_key) {
    press.key = Key::quit;
    if (*at >= count) return press;
    if (keys[*at] != '[' && keys[*at] != 'O') return press;
    ++*at;
    press.key = Key::none;
    while (*at < count && keys[*at] >= '0' && keys[*at] <= '9') ++*at;  // parameters, as in ESC [ 1 ; 5 C
    while (*at < count && keys[*at] == ';') {
      ++*at;
      while (*at < count && keys[*at] >= '0' && keys[*at] <= '9') ++*at;
    }
    if (*at >= count) return press;
    const char final_byte = keys[(*at)++];
    press.key = final_byte == 'D' ? Key::back : final_byte == 'C' ? Key::forward : Key::none;
    return press;
  }
  if (c >= '0' && c <= '9') {
    press.key = Key::channel;
    press.channel = c == '0' ? keyed_channels - 1 : c - '1';
    return press;
  }
  switch (c) {
    case ' ': press.key = Key::pause; break;
    case '+': case '=': press.key = Key::louder; break;
    case '-': case '_': press.key = Key::softer; break;
    case '.': press.key = Key::later; press.seek_ms = short_seek_ms; break;
    case ',': press.key = Key::earlier; press.seek_ms = short_seek_ms; break;
    case '>': press.key = Key::later; press.seek_ms = long_seek_ms; break;
    case '<': press.key = Key::earlier; press.seek_ms = long_seek_ms; break;
    case '!': press.key = Key::unmute; break;
    case 'n': case 'N': press.key = Key::next; break;
    case 'p': case 'P': press.key = Key::previous; break;
    case 'h': case 'H': case '?': press.key = Key::help; break;
    case 'q': case 'Q': press.key = Key::quit; break;
    default: break;
  }
  return press;
}

// The song time shown: the time the device has played (qv_position's ms,
// which a seek by time sets and a seek by order leaves counting on), moved
// by `offset_ms` where a seek by order or --start put the song elsewhere,
// and counted within the pass in later passes.
struct SongClock {
  int64_t offset_ms = 0;
  bool pending = false;       // a seek by time not heard yet
  uint64_t pending_ms = 0;
  int32_t pending_order = -1; // an order asked for and not heard yet
  int32_t pass = 0;
  int64_t pass_offset_ms = 0; // later passes: what brings the time back to where the pass starts

  uint64_t shown(const qv_position& heard, const qv_song* song, uint64_t length_ms) {
    if (pending && heard.ms >= pending_ms && heard.ms < pending_ms + seek_heard_within_ms) {
      pending = false;
      offset_ms = 0;
      pass_offset_ms = 0;
      pass = heard.pass;
    }
    if (pending_order >= 0 && heard.order == pending_order) pending_order = -1;
    const int64_t time = static_cast<int64_t>(heard.ms) + offset_ms;
    if (heard.pass > pass) {
      // A new pass: it goes on from where the song returns, at the time
      // the first pass reached that order, and its rows played since.
      pass = heard.pass;
      const uint64_t order_ms = qv_order_ms(song, heard.order);
      const int64_t row_ms = heard.bpm > 0 ? int64_t{heard.row} * heard.speed * 2500 / heard.bpm : 0;
      if (order_ms != UINT64_MAX) pass_offset_ms = static_cast<int64_t>(order_ms) + row_ms - time;
    }
    const int64_t in_pass = time + pass_offset_ms;
    return static_cast<uint64_t>(std::clamp<int64_t>(in_pass, 0, length_ms != 0 && heard.ended ? static_cast<int64_t>(length_ms) : INT64_MAX));
  }
};

struct Live {
  const CliOptions& options;
  bool status_shown;   // the status line goes to a terminal on stdout
  bool input_open = true;
  int volume = full_volume;
  uint32_t muted = 0;  // the channels muted, bit k for channel k + 1; kept from song to song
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

// The channels muted, as the status line shows them: "mute 1,3-5", of
// the channels the song has.
std::string muted_text(uint32_t muted, int channels) {
  std::string text;
  for (int k = 0; k < std::min(channels, cli_channels_most);) {
    if ((muted >> k & 1) == 0) {
      ++k;
      continue;
    }
    int last = k;
    while (last + 1 < std::min(channels, cli_channels_most) && (muted >> (last + 1) & 1)) ++last;
    text += text.empty() ? "mute " : ",";
    text += std::to_string(k + 1);
    if (last > k) {
      text += '-';
      text += std::to_string(last + 1);
    }
    k = last + 1;
  }
  return text;
}

Outcome Live::play(const char* path, uint32_t file, uint32_t files) {
  end_line();  // a line left by the song before
  std::string reason;
  qv_song* song = cli_open_song(path, options, &reason);
  if (song == nullptr) {
    cli_fail(path, reason.c_str());
    return Outcome::failed;
  }
  if (const uint64_t missing = qv_get_info(song)->missing_bytes; missing != 0)
    cli_warn(options, path, (std::to_string(missing) + " bytes missing at the end: the rest plays as silence").c_str());
  const SongFacts facts = cli_song_facts(song, path);
  uint64_t start_ms;  // the clock already says it
  if (!cli_seek_start(song, options, path, &start_ms)) {
    qv_close(song);
    return Outcome::refused;
  }
  for (int k = 0; k < cli_channels_most; ++k) qv_set_channel_volume(song, k, (muted >> k & 1) ? 0 : full_volume);
  qv_set_volume(song, volume);
  qv_status status = QV_OK;
  qv_device* device = qv_device_open(song, &status);
  if (device == nullptr) {
    qv_close(song);
    if (status == QV_ERROR_DEVICE || status == QV_ERROR_THREAD) {
      std::fflush(stdout);
      std::fputs("quintavell-play: no sound device could be opened; render with --wav FILE (or -o FILE), "
                 "or play silently with QUINTAVELL_AUDIO=null\n", stderr);
      return Outcome::no_device;
    }
    cli_fail(path, qv_status_text(status));
    return Outcome::failed;
  }

  StatusFields fields;
  fields.title = facts.title;
  fields.ends = facts.ends;
  fields.length_ms = static_cast<uint32_t>(std::min<uint64_t>(facts.length_ms, UINT32_MAX));
  fields.orders = facts.orders;
  fields.patterns = facts.patterns;
  fields.rows = facts.rows;
  fields.file = file;
  fields.files = files;
  if (!options.quiet && !status_shown) {
    std::printf("%s %s %s\n", fields.title.c_str(), cli_utf8() ? "\xe2\x80\x94" : "-",
                fields.ends ? status_length(fields.length_ms).c_str() : "no end");
    std::fflush(stdout);
  }

  const int32_t orders = qv_get_info(song)->order_count;
  SongClock clock;
  // --start put the song where its own clock (qv_position's ms) says; an
  // order the first pass never reaches starts the clock at 0.
  const uint64_t seconds_ms = static_cast<uint64_t>(options.seconds * 1000);
  bool paused = false;
  Outcome outcome = Outcome::next;
  qv_position heard;
  qv_device_get_position(device, &heard);
  uint64_t played_ms = 0, last_heard_ms = heard.ms;  // --seconds counts what is played, not seeks
  uint64_t song_ms = clock.shown(heard, song, facts.length_ms);
  for (bool done = false; !done;) {
    char keys[64];
    const ssize_t count = read_keys(keys, sizeof keys, refresh_ms);
    for (ssize_t at = 0; at < count && !done;) {
      const int32_t current = clock.pending_order >= 0 ? clock.pending_order : heard.order;
      const KeyPress press = key_of(keys, count, &at);
      switch (press.key) {
        case Key::pause:
          paused = !paused;
          paused ? qv_device_pause(device) : qv_device_resume(device);
          break;
        case Key::louder: volume = std::min(volume + volume_step, full_volume); qv_device_set_volume(device, volume); break;
        case Key::softer: volume = std::max(volume - volume_step, 0); qv_device_set_volume(device, volume); break;
        case Key::back:
        case Key::forward: {
          const int32_t target = press.key == Key::back ? std::max(current - 1, 0) : current + 1;
          if (target >= orders) {
            done = true;  // past the last order: the song is over
            break;
          }
          // An order the first pass reaches is sought by its frame, so that
          // the song stands there as the first pass had it and the time
          // shown is exact; any other order is jumped to as a pattern jump
          // goes, and the time goes on from where it stood.
          const uint64_t order_ms = qv_order_ms(song, target);
          if (order_ms != UINT64_MAX) {
            if (qv_device_seek_frame(device, qv_order_frame(song, target)) != 0) {
              clock.pending = true;
              clock.pending_ms = order_ms;
            }
          } else {
            qv_device_seek_order(device, target, 0);
          }
          clock.pending_order = target;
          break;
        }
        case Key::later:
        case Key::earlier: {
          const uint64_t from = clock.pending ? clock.pending_ms : song_ms;
          const uint64_t target = press.key == Key::later ? from + static_cast<uint64_t>(press.seek_ms)
                                                          : from - std::min(from, static_cast<uint64_t>(press.seek_ms));
          if (qv_device_seek_ms(device, target) != 0) {
            clock.pending = true;
            clock.pending_ms = target;
          } else {
            done = true;  // beyond the end
          }
          break;
        }
        case Key::channel:
          muted ^= 1u << press.channel;
          qv_device_set_channel_volume(device, press.channel, (muted >> press.channel & 1) ? 0 : full_volume);
          break;
        case Key::unmute:
          for (int k = 0; k < cli_channels_most; ++k)
            if (muted >> k & 1) qv_device_set_channel_volume(device, k, full_volume);
          muted = 0;
          break;
        case Key::next: done = true; break;
        case Key::previous: outcome = Outcome::previous; done = true; break;
        case Key::quit: outcome = Outcome::quit; done = true; break;
        case Key::help:
          // Above the status line, which is drawn again below them.
          if (line_drawn) std::fputs("\r\x1b[K", stdout);
          std::fputs(keys_text(terminal_width(STDOUT_FILENO)).c_str(), stdout);
          line_drawn = false;
          break;
        case Key::none: break;
      }
    }
    if (cli_signal_received() != 0) {
      outcome = Outcome::quit;
      done = true;
    }
    if (terminal_stop_requested()) {
      // Ctrl-Z: the device pauses while the program is stopped, so that the
      // song goes on from where it stopped.
      if (!paused) qv_device_pause(device);
      end_line();
      terminal_stop_now();
      if (!paused) qv_device_resume(device);
    }
    qv_device_get_position(device, &heard);
    if (heard.ms >= last_heard_ms && heard.ms - last_heard_ms < seek_heard_within_ms) played_ms += heard.ms - last_heard_ms;
    last_heard_ms = heard.ms;
    song_ms = clock.shown(heard, song, facts.length_ms);
    if (heard.ended || (seconds_ms != 0 && played_ms >= seconds_ms)) done = true;
    if (status_shown) {
      // At the end of the last pass the time is the length, not the start
      // of a pass that is not played.
      fields.time_ms = heard.ended && facts.ends ? fields.length_ms : static_cast<uint32_t>(std::min<uint64_t>(song_ms, UINT32_MAX));
      fields.order = static_cast<uint32_t>(heard.order);
      fields.row = static_cast<uint32_t>(heard.row);
      fields.pattern = static_cast<uint32_t>(heard.pattern);
      fields.speed = static_cast<uint32_t>(heard.speed);
      fields.bpm = static_cast<uint32_t>(heard.bpm);
      fields.level = static_cast<uint32_t>(heard.level_left) << 16 | static_cast<uint32_t>(heard.level_right);
      fields.paused = paused;
      fields.volume = static_cast<uint32_t>(volume);
      fields.muted = muted_text(muted, qv_get_info(song)->channels);
      std::printf("\r%s\x1b[K", status_line(fields, terminal_width(STDOUT_FILENO)).c_str());
      std::fflush(stdout);
      line_drawn = true;
    }
  }
  qv_device_close(device);
  qv_close(song);
  end_line();
  return outcome;
}

// The device volume nearest to a gain of `gain_db` (0 or less): the
// volume v stands for a gain of 20 log10(v / 64) dB, so -6 dB is 32 and
// anything below -42 dB (half of volume 1) is 0.
int volume_for_gain(double gain_db) {
  return static_cast<int>(std::lround(full_volume * std::pow(10.0, std::min(gain_db, 0.0) / 20)));
}

// Whether one of the files is stdin itself (/dev/stdin, /dev/fd/0 from a
// pipe or a file): then what stdin holds is a song, and no keys are read
// from it, so that bytes after the song are never taken for keys. (A
// terminal is never read as a song: its keys stay keys.)
bool a_file_is_stdin(const CliOptions& options) {
  struct stat input;
  if (isatty(STDIN_FILENO) != 0 || fstat(STDIN_FILENO, &input) != 0) return false;
  for (const char* path : options.files) {
    struct stat file;
    if (stat(path, &file) == 0 && file.st_dev == input.st_dev && file.st_ino == input.st_ino) return true;
  }
  return false;
}

}  // namespace

int cli_play_live(const CliOptions& options) {
  Live live{options, !options.quiet && isatty(STDOUT_FILENO) != 0};
  live.input_open = !a_file_is_stdin(options);
  live.volume = volume_for_gain(options.gain_db);
  // --mute and --solo, as the bits of the channels muted.
  live.muted = options.solo ? ~options.muted : options.muted;
  terminal_enter_raw();
  int status = exit_ok;
  const size_t files = options.files.size();
  // The order the files play in: as given, or shuffled for each round.
  std::vector<size_t> order(files);
  std::iota(order.begin(), order.end(), size_t{0});
  std::mt19937 random(std::random_device{}());
  if (options.shuffle) std::shuffle(order.begin(), order.end(), random);
  size_t failures_in_a_row = 0;  // a list whose every file fails is not repeated
  for (size_t index = 0, step = 1; index < files;) {
    const Outcome outcome = live.play(options.files[order[index]], static_cast<uint32_t>(index + 1), static_cast<uint32_t>(files));
    if (cli_signal_received() != 0) break;
    if (outcome == Outcome::quit) break;
    if (outcome == Outcome::no_device) {
      status = exit_failed;
      break;
    }
    const bool failed = outcome == Outcome::failed || outcome == Outcome::refused;
    if (outcome == Outcome::failed) status = std::max(status, exit_failed);
    if (outcome == Outcome::refused) status = exit_usage;
    failures_in_a_row = failed ? failures_in_a_row + 1 : 0;
    if (failures_in_a_row >= files) break;
    // A file that fails is passed over in the direction the listener went.
    if (outcome == Outcome::previous) step = index > 0 || options.repeat ? SIZE_MAX : 0;
    if (outcome == Outcome::next) step = 1;
    if (failed && (step == 0 || (step == SIZE_MAX && index == 0 && !options.repeat))) step = 1;  // nothing before it: go on forward
    if (options.repeat && step == SIZE_MAX && index == 0) {
      index = files - 1;  // back from the first: the last of the list
    } else if (options.repeat && step == 1 && index + 1 == files) {
      index = 0;  // the list again, in a new order when shuffled
      if (options.shuffle) std::shuffle(order.begin(), order.end(), random);
    } else {
      index += step;
    }
  }
  live.end_line();
  terminal_leave_raw();
  if (cli_signal_received() != 0) cli_exit_for_signal(cli_signal_received());
  return status;
}
