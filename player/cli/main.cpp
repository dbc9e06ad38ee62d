// quintavell-play FILE.xm...: plays XM modules on the sound device, renders
// them offline to WAV files or to per-tick text dumps of the replayer's
// state, or prints what they hold.
#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/cli/cli.h"

#ifndef QUINTAVELL_VERSION
#define QUINTAVELL_VERSION "unknown"  // the build gives the project's version
#endif

namespace {

constexpr double longest_seconds = 86400;  // a day of song time at most
constexpr long most_loops = 1000000;
// Orders are numbered from 0, so --start accepts at most one less than this.
constexpr long most_orders = 256;

// Kept apart from the help text because usage errors print these lines alone, on stderr, while
// --help prints both on stdout.
const char usage_lines[] =
    "usage: quintavell-play [OPTION]... FILE.xm...\n"
    "       quintavell-play --wav OUT.wav|-|DIR [OPTION]... FILE.xm...\n"
    "       quintavell-play --ticks OUT.txt|-|DIR [OPTION]... FILE.xm...\n"
    "       quintavell-play --info FILE.xm...\n";

const char help_text[] =
    "\n"
    "Plays each FILE.xm in turn on the sound device, once, up to where the song\n"
    "comes back to a row it has already played, with a status line: title, time\n"
    "and length, order/orders, pattern, row, speed/BPM and a level meter. Output\n"
    "that is not a terminal gets one line per song instead.\n"
    "\n"
    "Options:\n"
    "  -w, --wav=OUT        render offline into a 44,100 Hz 16-bit stereo WAV file,\n"
    "                       sample for sample what the device plays; - writes to\n"
    "                       stdout; with several files OUT is a directory that gets\n"
    "                       one NAME.wav per song\n"
    "  -t, --ticks=OUT      render offline and write, after every tick, one line\n"
    "                       per channel of the replayer's channel and voice state\n"
    "                       (- and DIR as for --wav, NAME.txt)\n"
    "      --ticks-limit=SIZE  stop a tick dump with an error at SIZE bytes (K, M or\n"
    "                       G; 0 for no limit; default 1G)\n"
    "  -s, --seconds=N      play or render N seconds of song time (pauses do not\n"
    "                       count)\n"
    "  -l, --loop[=N]       play each song N more times after the first; without N,\n"
    "                       without end (--loop N also works)\n"
    "      --start=ORDER    start at that order (0 is the first)\n"
    "  -i, --info           print what each file holds, its length included, and\n"
    "                       play nothing\n"
    "  -q, --quiet          print nothing but errors\n"
    "  -h, --help           print this help\n"
    "  -V, --version        print the program's name and version\n"
    "  --                   end of the options: what follows are files\n"
    "\n"
    "Keys while playing: space pause and resume, + and - volume, left and right\n"
    "arrows one order back and forward, n and p next and previous file, q or\n"
    "Escape quit.\n"
    "\n"
    "Exit status: 0 when every file played or rendered, 1 when any failed (each\n"
    "failure has its one line on stderr), 2 for a wrong command line.\n"
    "The sound device is chosen by QUINTAVELL_AUDIO: sdl (the default), null,\n"
    "wav:FILE or none.\n";

// Hands back exit_usage so that parse can report a problem and leave in one return statement.
int usage(const std::string& problem) {
  std::fprintf(stderr, "quintavell-play: %s\n%sTry 'quintavell-play --help' for more.\n", problem.c_str(), usage_lines);
  return exit_usage;
}

// The first character must be a digit because strtol alone would accept leading spaces and a sign;
// this also refuses negative numbers and empty text.
bool parse_count(const char* text, long highest, long* value) {
  if (text[0] < '0' || text[0] > '9') return false;
  char* end;
  errno = 0;
  *value = std::strtol(text, &end, 10);
  // Text left after the number, as in "12x", fails the first test. A number too big for a long
  // sets errno, which is why it is cleared before the call.
  return *end == '\0' && errno == 0 && *value <= highest;
}

bool all_digits(const char* text) { return text[0] != '\0' && std::strspn(text, "0123456789") == std::strlen(text); }

// --loop takes its count optionally, which getopt_long reads only in the
// form --loop=N (or -lN): "--loop N" and "-l N" are joined into that form
// first, up to a "--".
std::vector<std::string> joined_loop_counts(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    const bool loop = std::strcmp(argv[i], "--loop") == 0 || std::strcmp(argv[i], "-l") == 0;
    // The "--" and all that follows it are copied unchanged, so a file named "-l" after it is not
    // taken for an option.
    if (std::strcmp(argv[i], "--") == 0) {
      words.insert(words.end(), argv + i, argv + argc);
      break;
    }
    // "--loop 3" becomes "--loop=3" and "-l 3" becomes "-l3"; the second character tells the two
    // forms apart. In "--loop song.xm" the next word is not a number, so it stays a file and the
    // loop has no count. A file whose name is all digits would be taken as the count here.
    if (loop && i + 1 < argc && all_digits(argv[i + 1])) {
      words.push_back(std::string(argv[i]) + (argv[i][1] == '-' ? "=" : "") + argv[i + 1]);
      // The count is now part of the option's word; without this step it would be added again as a
      // file.
      ++i;
    } else {
      words.push_back(argv[i]);
    }
  }
  return words;
}

// The name the unknown or incomplete option had on the command line.
std::string option_name(int short_option, char** argv) {
  const std::string word = argv[optind - 1];
  // A long option is named without its value, so "--bogus=3" is reported as "--bogus".
  if (word.rfind("--", 0) == 0) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(short_option);
}

// The values start above the range of a character, so they cannot collide with the short option
// letters in parse's switch.
enum LongOnly { option_ticks_limit = 256, option_start };

// With a null third field getopt_long returns the fourth, so a long option and its short letter
// reach the same case. The row of zeros ends the table.
const option long_options[] = {
    {"wav", required_argument, nullptr, 'w'},
    {"ticks", required_argument, nullptr, 't'},
    {"ticks-limit", required_argument, nullptr, option_ticks_limit},
    {"seconds", required_argument, nullptr, 's'},
    {"loop", optional_argument, nullptr, 'l'},
    {"start", required_argument, nullptr, option_start},
    {"info", no_argument, nullptr, 'i'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Parses the command line into options; exit_ok to go on, or the status to
// exit with at once (after --help, --version or a usage error).
int parse(int argc, char** argv, CliOptions* options, bool* done) {
  *done = false;
  // Static because the options keep plain pointers into these strings, for the files and for the
  // output, and main uses them after parse has returned.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  words = joined_loop_counts(argc, argv);
  pointers.clear();
  // Pointers are taken only once the list is complete: adding a word could move the strings and
  // leave earlier pointers dangling.
  for (std::string& word : words) pointers.push_back(word.data());
  // getopt_long expects an argument list that ends in a null pointer, like the argv of main.
  pointers.push_back(nullptr);
  char** args = pointers.data();
  const int count = static_cast<int>(words.size());

  opterr = 0;  // the messages are ours
  bool mode_given = false;
  // The leading colon makes a missing value come back as ':' instead of '?', so it gets its own
  // message. The double colon after l makes its value optional, and then only when attached to the
  // option.
  for (int c; (c = getopt_long(count, args, ":w:t:s:l::iqhV", long_options, nullptr)) != -1;) {
    switch (c) {
      case 'w':
      case 't':
      case 'i': {
        const CliMode mode = c == 'w' ? CliMode::wav : c == 't' ? CliMode::ticks : CliMode::info;
        // Repeating the same mode is accepted and the last output wins: "--wav a --wav b" writes
        // to b. Two different modes are refused.
        if (mode_given && options->mode != mode) return usage("--wav, --ticks and --info go one at a time");
        mode_given = true;
        options->mode = mode;
        // --info takes no value, so there is no optarg to store for it.
        if (c != 'i') options->output = optarg;
        break;
      }
      case option_ticks_limit:
        if (!cli_parse_size(optarg, &options->ticks_limit))
          return usage("--ticks-limit takes a size in bytes, with K, M or G, or 0 for no limit");
        break;
      case 's': {
        char* end;
        options->seconds = std::strtod(optarg, &end);
        // An unmoved `end` means no number was read. The range is written as a negated condition
        // so that "nan", which strtod accepts, fails as well; "inf" fails the upper bound.
        if (*end != '\0' || end == optarg || !(options->seconds > 0 && options->seconds <= longest_seconds))
          return usage(std::string("--seconds takes a number above 0, at most 86400, not '") + optarg + "'");
        break;
      }
      case 'l': {
        // -1 stays when no count is given and stands for looping without end, whereas --loop=0
        // stores 0, no repeats after the first pass.
        long loops = -1;
        if (optarg != nullptr && !parse_count(optarg, most_loops, &loops))
          return usage(std::string("--loop takes a count from 0 to 1000000, not '") + optarg + "'");
        options->loops = static_cast<int32_t>(loops);
        break;
      }
      case option_start: {
        long order;
        // Only the general range can be checked here. Whether the song has that many orders is
        // known after loading, so live play and offline rendering each compare it with the order
        // count then.
        if (!parse_count(optarg, most_orders - 1, &order))
          return usage(std::string("--start takes an order from 0 to 255, not '") + optarg + "'");
        options->start_order = static_cast<int32_t>(order);
        break;
      }
      case 'q': options->quiet = true; break;
      case 'h':
        std::fputs(usage_lines, stdout);
        std::fputs(help_text, stdout);
        *done = true;
        // `done` tells main to exit although the status is exit_ok. Options after --help are not
        // looked at, but an error before it has already ended the parse.
        return exit_ok;
      case 'V':
        std::puts("quintavell-play " QUINTAVELL_VERSION);
        *done = true;
        return exit_ok;
      case ':': return usage(option_name(optopt, args) + " needs a value");
      default: return usage("unknown option " + option_name(optopt, args));
    }
  }
  for (int i = optind; i < count; ++i) options->files.push_back(args[i]);  // the words live as long as the program
  // Tested after the loop, so --help and --version work without a file.
  if (options->files.empty()) return usage("no module given");
  return exit_ok;
}

}  // namespace

// Returns null when the file can be opened, otherwise the reason as text for cli_fail. Directories
// are ruled out first because fopen can succeed on one for reading; the trial open then catches
// missing permissions, which stat does not report.
const char* cli_unreadable(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "is a directory";
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  return nullptr;
}

// Hands back exit_failed so callers can report and return in one statement. It takes no options
// and prints even under --quiet, unlike cli_warn.
int cli_fail(const char* path, const char* reason) {
  std::fflush(stdout);  // what came before goes out before the error
  std::fprintf(stderr, "quintavell-play: %s: %s\n", path, reason);
  return exit_failed;
}

void cli_warn(const CliOptions& options, const char* path, const char* text) {
  std::fflush(stdout);
  if (!options.quiet) std::fprintf(stderr, "quintavell-play: %s: warning: %s\n", path, text);
}

int main(int argc, char** argv) {
  CliOptions options;
  bool done;
  if (int status = parse(argc, argv, &options, &done); status != exit_ok || done) return status;
  // Outputs are checked once, before any module is loaded, so a bad target ends the run before
  // work is spent on it.
  if (int status = cli_check_outputs(&options); status != exit_ok) return status;
  // Has to come before the work starts, because live play, rendering and the loop below ask
  // cli_signal_received whether to stop.
  cli_catch_signals();

  // Live play gets the whole list because its keys move back and forth between files; the other
  // modes take one file at a time below.
  if (options.mode == CliMode::live) return cli_play_live(options);
  int status = exit_ok;
  for (const char* path : options.files) {
    if (const char* reason = cli_unreadable(path)) {
      // A file that fails does not stop the ones after it; only the exit status remembers it.
      status = cli_fail(path, reason);
      continue;
    }
    const int result = options.mode == CliMode::info ? cli_print_info(options, path) : cli_render_offline(options, path);
    // An interrupted render also returns exit_failed, so the signal is asked about before the
    // result is taken as an ordinary failure.
    if (cli_signal_received() != 0) cli_exit_for_signal(cli_signal_received());
    // Only failures are stored, so a good file after a bad one does not turn the status back to 0.
    if (result != exit_ok) status = result;
  }
  return status;
}
