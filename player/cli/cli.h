// quintavell-play: what the command line asks for, and the parts of the
// program that carry it out (playing live, rendering, information). It
// uses the player through <quintavell/quintavell.h> alone.
#pragma once

#include <quintavell/quintavell.h>

#include <atomic>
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

// Channels the keys and --mute/--solo reach: as many as play.
constexpr int cli_channels_most = 32;

struct CliOptions {
  CliMode mode = CliMode::live;
  const char* output = nullptr;     // the target of -o, --wav or --ticks: a file, "-" for stdout, or a directory
  bool output_is_directory = false; // one file per song inside it, named after the song
  OutputShape shape;                // what a render writes: format, encoding, channels, rate
  double gain_db = 0;               // --gain
  uint32_t rules = QV_RULES_TRACKER;  // --strict: QV_RULES_STRICT
  double seconds = 0;               // song time to play; 0: the song's passes
  int32_t loops = 0;                // passes after the first; -1: without end
  int32_t start_order = 0;          // --start ORDER
  bool start_by_time = false;       // --start TIME: start_ms instead
  uint64_t start_ms = 0;
  uint32_t muted = 0;               // --mute and --solo: bit k for channel k + 1
  bool solo = false;                // `muted` holds the channels that play, the others are muted
  bool quiet = false;               // -q: nothing but errors
  bool shuffle = false;             // -z: the files in a random order
  bool repeat = false;              // -r: the list again from its start after its end
  bool json = false;                // --info --json
  unsigned jobs = 0;                // -j: songs rendered at once; 0: one per core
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

// The value of --ticks-limit: a number of bytes with an optional K, M or G
// (1024, 1024^2, 1024^3), or 0 for no limit. False when the text is none of these.
bool cli_parse_size(const char* text, uint64_t* bytes);

// Opens the song at `path`, reading it once, in order, through one open of
// the path (a FIFO, a pipe, /dev/stdin and a process substitution read as a
// file does). Null with the one-line reason in `reason` when it cannot be
// opened or is no song it plays.
qv_song* cli_open_song(const char* path, const CliOptions& options, std::string* reason);
// The qv_options the command line asks for: the rate, and the passes (one
// and the loops after it; for ever when --seconds says how long instead).
qv_options cli_song_options(const CliOptions& options);

// What the opened song's first pass and the options make of it.
struct SongFacts {
  bool ends;             // the song comes back to a row it played (its length may be under a millisecond)
  uint64_t length_ms;    // one pass
  uint32_t orders, patterns, rows;  // rows: the most any pattern has
  std::string title;     // trailing spaces cut, shown escaped; the file's name when it has none
};
// Run just after opening: it may run the song a little and then seeks back
// to its start.
SongFacts cli_song_facts(qv_song* song, const char* path);

// Where --start puts the song: at row 0 of the order (the time shown then
// is the time the first pass reaches it) or exactly at the time. The song
// time of that place in ms; false (with a usage error printed for `path`)
// when the song does not reach it.
bool cli_seek_start(qv_song* song, const CliOptions& options, const char* path, uint64_t* start_ms);

// Mutes the channels --mute and --solo ask for, on the song (before a
// device plays it).
void cli_apply_mutes(qv_song* song, const CliOptions& options);

// Where -o or --ticks writes the song read from `module_path`.
std::string cli_output_path(const CliOptions& options, const char* module_path);
// Whether -o or --ticks names a directory (not stdout).
bool cli_is_output_directory(const char* output);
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
int cli_print_info(const CliOptions& options, const char* module_path);
// Renders every file of the options (-o, --wav, --ticks), -j at once.
int cli_render_all(const CliOptions& options);

// How far a render has come, written by the thread that renders it and
// read by the progress line while it runs.
struct RenderCount {
  std::atomic<uint64_t> done{0};   // frames rendered
  std::atomic<uint64_t> total{0};  // frames it is expected to take (an estimate for loops); 0 before it starts
  std::atomic<bool> finished{false};
  char title[64] = {};  // the song's, written before `total` is
};
// Renders one song into its output; safe to run on several threads at once,
// each with its own song and its own `count`.
int cli_render_song(const CliOptions& options, const char* module_path, RenderCount* count);

// Signals that end the program: SIGINT, SIGTERM, SIGHUP and SIGQUIT are caught from
// the start, so that every way out can clean up; cli_signal_received says
// which came (0 for none), cli_exit_for_signal ends the program as that
// signal would once the cleaning up is done.
void cli_catch_signals();
int cli_signal_received();
[[noreturn]] void cli_exit_for_signal(int signal_number);
