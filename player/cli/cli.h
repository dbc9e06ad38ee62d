// quintavell-play: what the command line asks for, and the parts of the
// program that carry it out (playing live, rendering, information).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/cli/output_formats.h"

// render: a sound file (-o, or its short form --wav); ticks: the tick dump.
enum class CliMode { live, render, ticks, info };

// Exit statuses: every song played or written; a song failed (it was named
// on stderr and the others went on); the command line was wrong, nothing done.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

// A tick dump stops at 1 GiB unless --ticks-limit says otherwise: a song at a
// high tempo on many channels writes gigabytes in a minute.
constexpr uint64_t ticks_default_limit = uint64_t{1} << 30;

struct CliOptions {
  CliMode mode = CliMode::live;
  const char* output = nullptr;     // the target of -o, --wav or --ticks: a file, "-" for stdout, or a directory
  bool output_is_directory = false; // one file per song inside it, named after the song
  OutputShape shape;                // what a render writes: format, encoding, channels, rate
  double gain_db = 0;               // --gain
  double seconds = 0;               // song time to play; 0: the song's passes
  int32_t loops = 0;                // passes after the first; -1: without end
  int32_t start_order = 0;          // --start
  bool quiet = false;               // -q: nothing but errors
  bool shuffle = false;             // -z: the files in a random order
  bool repeat = false;              // -r: the list again from its start after its end
  uint64_t ticks_limit = ticks_default_limit;  // bytes a tick dump may take; 0: no limit
  std::vector<const char*> files;
};

// Prints "quintavell-play: PATH: REASON" on one line to stderr (the path
// shown as cli_shown shows it); returns exit_failed.
int cli_fail(const char* path, const char* reason);
// The same with the status to return (exit_usage for a song the command
// line does not fit).
int cli_fail(const char* path, const char* reason, int status);
// The same for a warning, unless options.quiet.
void cli_warn(const CliOptions& options, const char* path, const char* text);

// A value from outside (a command-line word, a path, a song's title) as a
// message shows it: control bytes and bytes that are no printable UTF-8 as
// \xNN, so that it stays on one line and sends the terminal nothing; cut
// to `most` characters and "..." when longer (0: not cut).
constexpr size_t shown_most = 80;
std::string cli_shown(const char* text, size_t most = shown_most);
// Whether the terminal's character set is UTF-8 (after setlocale).
bool cli_utf8();

// The reason a path cannot be played, before anything is loaded: the
// system's, or that it is a directory; null when it can be read.
const char* cli_unreadable(const char* path);

// The value of --ticks-limit: a number of bytes with an optional K, M or G
// (1024, 1024^2, 1024^3), or 0 for no limit. False when the text is none of these.
bool cli_parse_size(const char* text, uint64_t* bytes);

// The part of the loaded song to play, in song time (what player_get_time
// counts, moved by seeks to where the song is): from the start order to the
// end of the first pass and `loops` later ones.
struct PlaySpan {
  bool ends;            // false: no end (an endless --loop, a song that never returns)
  bool by_seconds;      // --seconds: `end_ms` of played time instead
  uint64_t start_frames;  // song time of the start order's first row
  uint64_t end_frames;    // song time at which to stop
};
PlaySpan cli_play_span(const CliOptions& options);

// The song time of an order's first row as the song's dry run reached it,
// or `otherwise` when the song never plays that order.
uint64_t cli_order_frames(int32_t order, uint64_t otherwise);

// Song time shown for a song clock of `clock_ms`: the time inside the
// current pass, so that later passes count again from where the song returns.
uint32_t cli_time_in_pass(uint64_t clock_ms);

// Whether the loaded song comes back to a row it played (it has a length,
// which may be under a millisecond), and that length in frames.
bool cli_song_ends();
uint64_t cli_song_frames();

// Whether -o or --ticks names a directory (not stdout).
bool cli_is_output_directory(const char* output);
// Where -o or --ticks writes the song read from `module_path`.
std::string cli_output_path(const CliOptions& options, const char* module_path);
// The checks made on the outputs before anything is played or written
// (several songs need a directory, no output may be an input); sets
// output_is_directory. A usage error printed and exit_usage, or exit_ok.
int cli_check_outputs(CliOptions* options);

// A file written under a temporary name beside its target and renamed to
// it only when complete, so that a failed or interrupted render leaves no
// half file and never destroys the one already there; "-" is stdout itself,
// and a target that is no regular file (/dev/null, a FIFO) is written directly.
struct OutputFile {
  FILE* file = nullptr;
  std::string target;     // a symbolic link's target, so that the link stays
  std::string temporary;  // empty for stdout and for direct writes
  bool direct = false;    // written in place: a device or a FIFO
};
// False, with the system's reason in errno, when it cannot be created.
bool cli_output_open(OutputFile* output, const std::string& target, const char* mode);
// Closes and renames it to its target; false (and no file left) when a
// write, the close or the rename failed.
bool cli_output_commit(OutputFile* output);
// Closes and removes it.
void cli_output_discard(OutputFile* output);

// Each plays or writes what the options say and returns the exit status.
int cli_play_live(const CliOptions& options);
int cli_render_offline(const CliOptions& options, const char* module_path);
int cli_print_info(const CliOptions& options, const char* module_path);

// The loaded song's title without the spaces that pad it.
std::string cli_song_title();

// The one-line warning for a file shorter than its own sizes say, unless quiet.
void cli_warn_if_truncated(const CliOptions& options, const char* module_path);

// Signals that end the program: SIGINT, SIGTERM, SIGHUP and SIGQUIT are caught from
// the start, so that every way out can clean up; cli_signal_received says
// which came (0 for none), cli_exit_for_signal ends the program as that
// signal would once the cleaning up is done.
void cli_catch_signals();
int cli_signal_received();
[[noreturn]] void cli_exit_for_signal(int signal_number);
