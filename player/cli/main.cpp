// quintavell-play FILE.xm...: plays XM modules on the sound device, renders
// them offline to WAV files or to per-tick text dumps of the replayer's
// state, or prints what they hold.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/cli/cli.h"

#ifndef QUINTAVELL_VERSION
// Turns the command line into one CliOptions and hands it to live play, the offline renderer or
// the info printer, whose result becomes the exit status. Options may come in any order, so parse
// first reads them all, noting in local flags which were given, and only then checks how they
// combine. choose_shape settles a render's format and encoding last. Option values and file names
// stay pointers into words that parse keeps in static storage, so they remain valid after it
// returns.
#define QUINTAVELL_VERSION "unknown"  // the build gives the project's version
#endif

namespace {

// Bounds both --seconds and the times --start takes. In milliseconds it is 86,400,000, which still
// fits 32 bits.
constexpr double longest_seconds = 86400;  // a day of song time at most
constexpr long most_loops = 1000000;
// A count, not the highest order: --start accepts up to one less, 255.
constexpr long most_orders = 256;
constexpr double most_gain_db = 100;
constexpr long most_jobs = 1024;

// Goes to stderr after a usage error and to stdout ahead of the help text. It must end in a
// newline, because usage() appends its last sentence directly.
const char usage_lines[] =
    "usage: quintavell-play [OPTION]... FILE.xm...\n"
    "       quintavell-play -o OUT.wav|.flac|.ogg|...|-|DIR [OPTION]... FILE.xm...\n"
    "       quintavell-play --wav OUT.wav|-|DIR [OPTION]... FILE.xm...\n"
    "       quintavell-play --ticks OUT.txt|-|DIR [OPTION]... FILE.xm...\n"
    "       quintavell-play --info FILE.xm...\n";

// Starts with an empty line because usage_lines is printed right before it. The limits are written
// out by hand here and in the messages of parse, so a changed constant has to be changed in those
// places too.
const char help_text[] =
    "\n"
    "Plays each FILE.xm in turn on the sound device, once, up to where the song\n"
    "comes back to a row it has already played, with a status line: title, time\n"
    "and length, order/orders, pattern, row, speed/BPM and a level meter. Output\n"
    "that is not a terminal gets one line per song instead.\n"
    "\n"
    "Options:\n"
    "  -o, --output=OUT     render offline into a sound file, sample for sample\n"
    "                       what the device plays; the format from OUT's extension\n"
    "                       or --format; - writes to stdout (WAV unless --format\n"
    "                       says raw or another); with several files OUT is a\n"
    "                       directory that gets one file per song, NAME.EXT\n"
    "      --format=NAME    wav, flac, ogg (Vorbis), aiff, au, mp3 or raw (16-bit\n"
    "                       little-endian PCM unless --bits or --float)\n"
    "      --bits=16|24     bits a value in wav, flac, aiff, au or raw (default 16)\n"
    "      --float          32-bit float values in wav, aiff, au or raw, not clipped\n"
    "      --mono           one channel, the mean of left and right\n"
    "      --gain=DB        amplify the render by DB decibels (-100 to 100; a\n"
    "                       16- or 24-bit output is clipped); on the device, 0 or\n"
    "                       less, as the nearest of its volumes 0 to 64\n"
    "      --rate=N         frames a second, 8000 to 192000 (default 44100), of the\n"
    "                       render or of the device\n"
    "      --strict         play by the player's own reference rules, which the\n"
    "                       intro uses, not by the tracker's (the default)\n"
    "  -j, --jobs=N         render N songs at once into a directory (default: one\n"
    "                       per core); each file is the same as rendered alone\n"
    "  -w, --wav=OUT        the same as -o OUT --format wav: a 44,100 Hz 16-bit\n"
    "                       stereo WAV file unless --bits, --float or --mono\n"
    "  -t, --ticks=OUT      render offline and write, after every tick, one line\n"
    "                       per channel of the replayer's channel and voice state\n"
    "                       (- and DIR as for -o, NAME.txt)\n"
    "      --ticks-limit=SIZE  give up a tick dump at SIZE bytes, leaving no file\n"
    "                       (K, M or G; 0 for no limit; default 1G)\n"
    "  -s, --seconds=N      play or render N seconds of song time (pauses do not\n"
    "                       count)\n"
    "  -l, --loop[=N]       play each song N more times after the first; without N,\n"
    "                       without end (--loop N also works; not when rendering)\n"
    "      --start=ORDER|TIME  start at row 0 of that order (0 is the first), or at\n"
    "                       exactly that song time: M:SS, H:MM:SS or Ns (1:30, 90s)\n"
    "      --mute=LIST      mute these channels (from 1): 1,3 or 2-4,7\n"
    "      --solo=LIST      play only these channels\n"
    "  -z, --shuffle        play the files in a random order\n"
    "  -r, --repeat         play the list again from its start after its end\n"
    "  -i, --info           print what each file holds, its length and its\n"
    "                       instruments and samples included, and play nothing\n"
    "      --json           with --info: one JSON object a line, for scripts\n"
    "  -q, --quiet          print nothing but errors\n"
    "  -h, --help           print this help\n"
    "  -V, --version        print the program's name and version\n"
    "  --                   end of the options: what follows are files\n"
    "\n"
    "Keys while playing: space pause and resume, + and - volume, left and right\n"
    "arrows one order back and forward, , and . 5 s back and forward, < and >\n"
    "30 s, 1 to 9 and 0 mute or unmute channels 1 to 10, ! unmute all, n and p\n"
    "next and previous file, h or ? these keys, q or Escape quit.\n"
    "\n"
    "Exit status: 0 when every file played or rendered, 1 when any failed (each\n"
    "failure has its one line on stderr), 2 for a wrong command line.\n"
    "The sound device is chosen by QUINTAVELL_AUDIO: sdl (the default), null,\n"
    "wav:FILE or none.\n";

// Prints the problem and returns the status instead of exiting, so that callers can write return
// usage(...). The problem is given without a newline.
int usage(const std::string& problem) {
  std::fprintf(stderr, "quintavell-play: %s\n%sTry 'quintavell-play --help' for more.\n", problem.c_str(), usage_lines);
  return exit_usage;
}

// "'VALUE'" for a message: shown escaped and cut.
std::string quoted(const char* value) { return "'" + cli_shown(value) + "'"; }

// Reads a whole decimal number from 0 to highest. The first character must be a digit, which keeps
// out the signs and leading spaces strtol would accept, so the result is never negative. Text
// after the digits fails, as in 12x. The value is written even when the answer is false.
bool parse_count(const char* text, long highest, long* value) {
  if (text[0] < '0' || text[0] > '9') return false;
  char* end;
  // strtol reports overflow through errno but never clears it, so an old error would make a good
  // number fail.
  errno = 0;
  *value = std::strtol(text, &end, 10);
  return *end == '\0' && errno == 0 && *value <= highest;
}

// Both bounds are inclusive. Not-a-number fails the comparisons, infinity fails against a finite
// bound, and end != text refuses empty text. As in parse_count, the value is written even on
// failure.
bool parse_number(const char* text, double lowest, double highest, double* value) {
  char* end;
  *value = std::strtod(text, &end);
  return *end == '\0' && end != text && *value >= lowest && *value <= highest;
}

// A song time: M:SS, H:MM:SS (with a fraction of a second) or N seconds
// followed by s, as 1:30, 0:01:30.5 or 90s.
bool parse_time(const char* text, uint64_t* ms) {
  const size_t length = std::strlen(text);
  // Keeps out signs, leading spaces and words such as inf that strtod would read. The result is
  // written only on success, so a refused text leaves the caller's time as it was.
  if (length == 0 || text[0] < '0' || text[0] > '9') return false;
  double seconds = 0;
  // The s is cut off and the rest must be one number: 90s gives 90 seconds, stored as 90000 ms.
  if (text[length - 1] == 's') {
    std::string number(text, length - 1);
    char* end;
    seconds = std::strtod(number.c_str(), &end);
    if (*end != '\0' || end == number.c_str()) return false;
  } else {
    // A plain number without colon or s is no time. Parsing --start depends on this, as it then
    // reads the text as an order.
    if (std::strchr(text, ':') == nullptr) return false;
    // Fields separated by colons, each below 60 after the first.
    const char* at = text;
    int fields = 0;
    for (;;) {
      char* end;
      // Only the last field may have a fraction, so the ones before it are read as whole numbers.
      const bool last = std::strchr(at, ':') == nullptr;
      const double value = last ? std::strtod(at, &end) : static_cast<double>(std::strtoul(at, &end, 10));
      // Each field must end exactly at its colon or at the end of the text. The first one may
      // exceed 59, so 90:00 is valid. The count goes up last, after the test that needs its old
      // value, and a fourth field fails.
      if (end == at || (*end != (last ? '\0' : ':')) || (fields > 0 && value >= 60) || ++fields > 3) return false;
      // Each further field moves the sum so far up by sixty: 0:01:30.5 goes 0, 1, 90.5 and ends as
      // 90500 ms.
      seconds = seconds * 60 + value;
      if (last) break;
      at = end + 1;
      // Without this, a sign or space after the colon would pass, as strtoul and strtod accept
      // both.
      if (*at < '0' || *at > '9') return false;
    }
  }
  // Also stops a number so large that strtod made it infinity, so the rounding below only sees
  // values up to 86,400,000.
  if (!(seconds >= 0 && seconds <= longest_seconds)) return false;
  *ms = static_cast<uint64_t>(std::llround(seconds * 1000));
  return true;
}

// Channels from 1 to 32 as a list of numbers and ranges: 1,3 or 2-4,7.
bool parse_channels(const char* text, uint32_t* channels) {
  *channels = 0;
  for (const char* at = text;;) {
    char* end;
    // Tested at the start of every item, so an empty list, a doubled comma and a comma at the end
    // all fail.
    if (*at < '0' || *at > '9') return false;
    const unsigned long first = std::strtoul(at, &end, 10);
    unsigned long last = first;
    if (*end == '-') {
      at = end + 1;
      if (*at < '0' || *at > '9') return false;
      last = std::strtoul(at, &end, 10);
    }
    // Refuses channel 0, ranges that run backward such as 4-2, and numbers too large for strtoul,
    // which come back as its maximum. With 32 channels at most, the shift below stays at 31 or
    // less.
    if (first < 1 || last > static_cast<unsigned long>(cli_channels_most) || first > last) return false;
    // Channel k is bit k - 1: 2-4,7 sets bits 1, 2, 3 and 6, which is 0x4E. A channel named twice
    // just sets its bit again.
    for (unsigned long k = first; k <= last; ++k) *channels |= 1u << (k - 1);
    if (*end == '\0') return true;
    if (*end != ',') return false;
    at = end + 1;
  }
}

// Says nothing about size: a count that is too large is still joined to --loop, and parse_count
// then refuses it by name instead of it passing for a file.
bool all_digits(const char* text) { return text[0] != '\0' && std::strspn(text, "0123456789") == std::strlen(text); }

// --loop takes its count optionally, which getopt_long reads only in the
// form --loop=N (or -lN): "--loop N" and "-l N" are joined into that form
// first, up to a "--".
std::vector<std::string> joined_loop_counts(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    const bool loop = std::strcmp(argv[i], "--loop") == 0 || std::strcmp(argv[i], "-l") == 0;
    if (std::strcmp(argv[i], "--") == 0) {
      // From here on the words are files, so they are copied unjoined even if one reads -l.
      words.insert(words.end(), argv + i, argv + argc);
      break;
    }
    // A file whose name is all digits would be taken for the count here; written as ./123 it stays
    // a file.
    if (loop && i + 1 < argc && all_digits(argv[i + 1])) {
      // The second character tells the long form from the short: --loop 3 becomes --loop=3, but -l
      // 3 becomes -l3, since after a short option the equals sign would count as part of the
      // value.
      words.push_back(std::string(argv[i]) + (argv[i][1] == '-' ? "=" : "") + argv[i + 1]);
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
  // The value is left off, so --foo=1 is reported as --foo.
  if (word.rfind("--", 0) == 0) return cli_shown(word.substr(0, word.find('=')).c_str());
  return std::string("-") + cli_shown(std::string(1, static_cast<char>(short_option)).c_str());
}

enum LongOnly {
  // Starts above every character code, so that no long-only option can meet a short option's
  // letter in the switch of parse.
  option_ticks_limit = 256,
  option_start,
  option_format,
  option_bits,
  option_float,
  option_mono,
  option_gain,
  option_rate,
  option_mute,
  option_solo,
  option_json,
  option_strict,
};

// With a null third column getopt_long returns the fourth, so a long option with a letter shares
// the case of its short form. Whether an option takes a value must agree with the short option
// string in parse, where l:: is the optional one. The row of zeros ends the table.
const option long_options[] = {
    {"output", required_argument, nullptr, 'o'},
    {"wav", required_argument, nullptr, 'w'},
    {"format", required_argument, nullptr, option_format},
    {"bits", required_argument, nullptr, option_bits},
    {"float", no_argument, nullptr, option_float},
    {"mono", no_argument, nullptr, option_mono},
    {"gain", required_argument, nullptr, option_gain},
    {"rate", required_argument, nullptr, option_rate},
    {"jobs", required_argument, nullptr, 'j'},
    {"mute", required_argument, nullptr, option_mute},
    {"solo", required_argument, nullptr, option_solo},
    {"json", no_argument, nullptr, option_json},
    {"strict", no_argument, nullptr, option_strict},
    {"ticks", required_argument, nullptr, 't'},
    {"ticks-limit", required_argument, nullptr, option_ticks_limit},
    {"seconds", required_argument, nullptr, 's'},
    {"loop", optional_argument, nullptr, 'l'},
    {"start", required_argument, nullptr, option_start},
    {"shuffle", no_argument, nullptr, 'z'},
    {"repeat", no_argument, nullptr, 'r'},
    {"info", no_argument, nullptr, 'i'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What the sound-file options asked for, checked against the format once
// the command line is read whole.
struct SoundRequest {
  // Null when not given; otherwise it points into the words parse keeps.
  const char* format = nullptr;  // --format
  bool wav_option = false;       // --wav: the format is WAV
  long bits = 0;                 // --bits; 0 when not given
  bool float_values = false;
  bool mono = false;
  // Only notes that --gain was given, since 0 dB is a valid value; the number itself goes straight
  // to the options.
  bool gain = false;
};

// The format and encoding of a render: a usage error, or exit_ok.
int choose_shape(CliOptions* options, const SoundRequest& request) {
  OutputShape& shape = options->shape;
  // --wav together with --format wav agrees, so it passes.
  if (request.wav_option && request.format != nullptr && std::strcmp(request.format, "wav") != 0)
    return usage("--wav writes WAV files; -o OUT --format " + cli_shown(request.format) + " writes others");
  // An explicit --format comes first. Without one, --wav, a directory and stdout mean WAV, as
  // neither of the last two has an extension to go by, and a file path is judged by its extension.
  if (request.format != nullptr) {
    shape.format = output_format_named(request.format);
    if (shape.format == nullptr)
      return usage("--format takes one of " + output_format_names() + ", not " + quoted(request.format));
  } else if (request.wav_option || options->output_is_directory || std::strcmp(options->output, "-") == 0) {
    shape.format = output_format_named("wav");
  } else {
    shape.format = output_format_of_path(options->output);
    if (shape.format == nullptr)
      return usage(quoted(options->output) + ": its extension names no format; give --format (" +
                   output_format_names() + ")");
  }
  const OutputFormat& format = *shape.format;
  // Stands unless --float or --bits replaces it below.
  shape.encoding = format.default_encoding;
  const std::string name = format.name;
  if (request.float_values && request.bits != 0) return usage("--float and --bits go one at a time");
  if (request.float_values) {
    if (!format.takes_f32) return usage(name + " holds no float values");
    shape.encoding = SampleEncoding::f32;
  }
  if (request.bits != 0) {
    // parse lets only 16 or 24 through, so whatever is not 16 here is 24.
    const bool takes = request.bits == 16 ? format.takes_s16 : format.takes_s24;
    if (!takes) return usage(name + " holds no " + std::to_string(request.bits) + "-bit values");
    shape.encoding = request.bits == 16 ? SampleEncoding::s16 : SampleEncoding::s24;
  }
  shape.channels = request.mono ? 1 : 2;
  // parse has checked the rate only against the overall range. What one format can hold is known
  // here, and the rate in force is tested even when --rate was not given.
  if (!output_format_takes_rate(format, shape.rate))
    return usage(name + " holds no sound at " + std::to_string(shape.rate) + " frames a second; --rate takes " +
                 output_format_rates(format) + " for it");
  return exit_ok;
}

// Parses the command line into options; exit_ok to go on, or the status to
// exit with at once (after --help, --version or a usage error). Every word
// is read before --help or --version acts, so that a wrong one is named.
int parse(int argc, char** argv, CliOptions* options, bool* done) {
  *done = false;
  // Static because the options keep pointers into these strings, both values and file names, after
  // parse has returned.
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  words = joined_loop_counts(argc, argv);
  pointers.clear();
  // Taken only once the list is complete: adding words could move the strings and leave earlier
  // pointers dangling.
  for (std::string& word : words) pointers.push_back(word.data());
  // getopt_long expects a null after the last word, as in argv; count leaves it out.
  pointers.push_back(nullptr);
  char** args = pointers.data();
  const int count = static_cast<int>(words.size());

  opterr = 0;  // the messages are ours
  bool mode_given = false;
  bool help = false, version = false, channels_given = false, start_given = false, rate_given = false;
  SoundRequest sound;
  // The leading colon in the option string makes getopt_long answer ':' for a missing value, apart
  // from the answer for an unknown option, so each gets its own message.
  for (int c; (c = getopt_long(count, args, ":o:w:t:s:l::j:zriqhV", long_options, nullptr)) != -1;) {
    switch (c) {
      case 'o':
      case 'w':
      case 't':
      case 'i': {
        const CliMode mode = c == 'o' || c == 'w' ? CliMode::render : c == 't' ? CliMode::ticks : CliMode::info;
        // A second -o or --wav is refused, and so is any change of mode. A repeated --ticks or
        // --info passes, and the last --ticks names the output.
        if (mode_given && (options->mode != mode || c == 'o' || c == 'w'))
          return usage("-o, --wav, --ticks and --info go one at a time");
        mode_given = true;
        options->mode = mode;
        if (c == 'w') sound.wav_option = true;
        if (c != 'i') options->output = optarg;
        break;
      }
      case option_format: sound.format = optarg; break;
      case option_bits:
        // parse_count checks only the upper bound, so the values between are refused here.
        if (!parse_count(optarg, 24, &sound.bits) || (sound.bits != 16 && sound.bits != 24))
          return usage("--bits takes 16 or 24, not " + quoted(optarg));
        break;
      case option_float: sound.float_values = true; break;
      case option_mono: sound.mono = true; break;
      case option_gain:
        if (!parse_number(optarg, -most_gain_db, most_gain_db, &options->gain_db))
          return usage("--gain takes decibels from -100 to 100, not " + quoted(optarg));
        sound.gain = true;
        break;
      case option_rate: {
        long rate;
        if (!parse_count(optarg, QV_MAX_RATE, &rate) || rate < static_cast<long>(QV_MIN_RATE))
          return usage("--rate takes frames a second from 8000 to 192000, not " + quoted(optarg));
        options->shape.rate = static_cast<uint32_t>(rate);
        rate_given = true;
        break;
      }
      case 'j': {
        long jobs;
        if (!parse_count(optarg, most_jobs, &jobs) || jobs < 1)
          return usage("--jobs takes a count from 1 to 1024, not " + quoted(optarg));
        options->jobs = static_cast<unsigned>(jobs);
        break;
      }
      case option_mute:
      case option_solo:
        // Also refuses the same option twice, as a second list would overwrite the first.
        if (channels_given) return usage("--mute and --solo go one at a time");
        channels_given = true;
        // The list lands in muted for both options, and solo records which of the two was meant.
        if (!parse_channels(optarg, &options->muted))
          return usage(std::string(c == option_mute ? "--mute" : "--solo") +
                       " takes channels from 1 to 32, as 1,3 or 2-4, not " + quoted(optarg));
        options->solo = c == option_solo;
        break;
      case option_json: options->json = true; break;
      case option_strict: options->rules = QV_RULES_STRICT; break;
      case option_ticks_limit:
        if (!cli_parse_size(optarg, &options->ticks_limit))
          return usage("--ticks-limit takes a size in bytes, with K, M or G, or 0 for no limit, not " + quoted(optarg));
        break;
      case 's':
        // parse_number lets its lower bound through, so 0 is refused separately: the checks below
        // read 0 seconds as no limit given.
        if (!parse_number(optarg, 0, longest_seconds, &options->seconds) || !(options->seconds > 0))
          return usage("--seconds takes a number above 0, at most 86400, not " + quoted(optarg));
        break;
      case 'l': {
        // Stays -1 when no count follows, which means without end.
        long loops = -1;
        if (optarg != nullptr && !parse_count(optarg, most_loops, &loops))
          return usage("--loop takes a count from 0 to 1000000, not " + quoted(optarg));
        options->loops = static_cast<int32_t>(loops);
        break;
      }
      case option_start: {
        start_given = true;
        long order;
        // The time is tried first: 1:30 and 90s are times, while 12 fails there and becomes order
        // 12.
        if (parse_time(optarg, &options->start_ms)) {
          options->start_by_time = true;
        } else if (parse_count(optarg, most_orders - 1, &order)) {
          options->start_order = static_cast<int32_t>(order);
        } else {
          return usage("--start takes an order from 0 to 255 or a time (1:30, 90s), not " + quoted(optarg));
        }
        break;
      }
      case 'z': options->shuffle = true; break;
      case 'r': options->repeat = true; break;
      case 'q': options->quiet = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case ':': return usage(option_name(optopt, args) + " needs a value");
      default: return usage("unknown option " + option_name(optopt, args));
    }
  }
  // getopt_long normally moves the words that are no options behind the others, so files may stand
  // between options and still begin at optind.
  for (int i = optind; i < count; ++i) options->files.push_back(args[i]);  // the words live as long as the program
  // Answered ahead of the checks on combinations and needs no file. With both given, help wins.
  if (help || version) {
    if (help) {
      std::fputs(usage_lines, stdout);
      std::fputs(help_text, stdout);
    } else {
      // The version must be a string literal, as it is joined to the name at compile time.
      std::puts("quintavell-play " QUINTAVELL_VERSION);
    }
    *done = true;
    return exit_ok;
  }
  if (options->files.empty()) return usage("no module given");

  const bool render = options->mode == CliMode::render;
  if (!render) {
    const bool live = options->mode == CliMode::live;
    // Names only the first misplaced option. --gain is let through for live play, where it sets
    // the device volume.
    const char* misplaced = sound.format != nullptr ? "--format"
                            : sound.bits != 0       ? "--bits"
                            : sound.float_values    ? "--float"
                            : sound.mono            ? "--mono"
                            : sound.gain && !live   ? "--gain"
                                                    : nullptr;
    if (misplaced != nullptr) return usage(std::string(misplaced) + " applies to a render (-o or --wav)");
    // The device's volume only goes down from full.
    if (live && options->gain_db > 0) return usage("--gain on the sound device takes 0 dB or less; above 0 dB it applies to a render");
  }
  if (options->json && options->mode != CliMode::info) return usage("--json applies to --info");
  if (options->mode == CliMode::info) {
    // --info describes the song itself, from its start, at no rate.
    const char* misplaced = start_given            ? "--start"
                            : options->seconds > 0 ? "--seconds"
                            : options->loops != 0  ? "--loop"
                            : channels_given       ? (options->solo ? "--solo" : "--mute")
                            : rate_given           ? "--rate"
                                                   : nullptr;
    if (misplaced != nullptr) return usage(std::string(misplaced) + " applies to playing or rendering, not to --info");
  }
  if (options->mode != CliMode::live && (options->shuffle || options->repeat))
    return usage(std::string(options->shuffle ? "--shuffle" : "--repeat") + " applies to playing on the device");
  // With --seconds the render has an end, so --loop --seconds 90 is accepted.
  if ((render || options->mode == CliMode::ticks) && options->loops < 0 && options->seconds == 0)
    return usage("--loop without a count plays without end: give it a count, or --seconds, to render");
  // A slash at the end asks for a directory, so a missing one is named instead of being taken for
  // a file name. Testing for empty text first keeps the index from wrapping below zero.
  if ((render || options->mode == CliMode::ticks) && options->output[0] != '\0' &&
      options->output[std::strlen(options->output) - 1] == '/' && !cli_is_output_directory(options->output))
    return usage(quoted(options->output) + ": no such directory");
  if (render) {
    // Has to be set before choose_shape, which picks WAV for a directory without --format.
    options->output_is_directory = cli_is_output_directory(options->output);
    if (int status = choose_shape(options, sound); status != exit_ok) return status;
  }
  return exit_ok;
}

}  // namespace

// What went to stdout must have reached it: a full disk or a closed pipe is
// a failure, named once.
int checked_stdout(int status) {
  // The flush brings out errors in text still buffered; ferror remembers a write that failed
  // earlier, even when the flush now succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // Saved at once, because printing the message may change errno. If it holds 0, the message
    // falls back to a general I/O error.
    const int reason = errno;
    std::fprintf(stderr, "quintavell-play: stdout: %s\n", std::strerror(reason != 0 ? reason : EIO));
    // An earlier failure keeps its own status, so a usage error still exits with 2.
    return status == exit_ok ? exit_failed : status;
  }
  return status;
}

int main(int argc, char** argv) {
  // Only the character set is taken over. Numbers keep the point as decimal sign in every locale,
  // which strtod needs to read 1:30.5 or a fractional --gain.
  std::setlocale(LC_CTYPE, "");  // the terminal's character set, for what is printed
  CliOptions options;
  bool done;
  // --help and --version leave here with exit_ok, and their text still has to reach stdout.
  if (int status = parse(argc, argv, &options, &done); status != exit_ok || done) return checked_stdout(status);
  if (int status = cli_check_outputs(&options); status != exit_ok) return status;
  // Must come before the work starts, as live play and the loop below ask cli_signal_received
  // whether to stop.
  cli_catch_signals();

  if (options.mode == CliMode::live) return checked_stdout(cli_play_live(options));
  int status = exit_ok;
  if (options.mode == CliMode::info) {
    for (const char* path : options.files) {
      // A file that fails does not stop the rest. The highest status wins, which relies on
      // failures having larger numbers than exit_ok.
      status = std::max(status, cli_print_info(options, path));
      // Asked after each file, so the one being printed is finished first.
      if (cli_signal_received() != 0) cli_exit_for_signal(cli_signal_received());
    }
  } else {
    status = cli_render_all(options);
  }
  // A render to stdout that failed has said why.
  const bool told = status != exit_ok && options.output != nullptr && std::strcmp(options.output, "-") == 0;
  return told ? status : checked_stdout(status);
}
