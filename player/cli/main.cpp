// quintavell-play FILE.xm: plays an XM module on the sound device, or renders
// it offline to a WAV file or to a per-tick text dump of the replayer's state.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/cli/cli.h"
#include "player/module.h"

namespace {

constexpr int exit_usage = 2;
constexpr double longest_seconds = 86400;  // a day of sound at most

const char usage_text[] =
    "usage: quintavell-play [--seconds N] [--loop [N]] FILE.xm\n"
    "       quintavell-play --wav OUT.wav [--seconds N] [--loop N] FILE.xm\n"
    "       quintavell-play --ticks OUT.txt [--seconds N] [--loop N] [--ticks-limit SIZE] FILE.xm\n"
    "\n"
    "Plays FILE.xm on the sound device (QUINTAVELL_AUDIO=sdl|null|wav:FILE|none)\n"
    "with its title, song time and a level meter: space pauses and resumes,\n"
    "+ and - change the volume, q or Escape quits. The song plays once, up to\n"
    "where it comes back to a row it has played; --loop N plays it N more\n"
    "times, --loop alone without end; --seconds N plays N s of song time.\n"
    "--wav renders the same offline into a 44,100 Hz 16-bit\n"
    "stereo WAV file, sample for sample what the device would play.\n"
    "--ticks renders the same way and writes, after every tick, one line per\n"
    "channel of the replayer's channel and voice state; it stops with an error\n"
    "at 1 GiB unless --ticks-limit SIZE (bytes, or with K, M or G; 0 for no\n"
    "limit) allows another size.\n";

int usage(const char* problem) {
  std::fprintf(stderr, "quintavell-play: %s\n%s", problem, usage_text);
  return exit_usage;
}

}  // namespace

int cli_fail(const char* path, const char* reason) {
  std::fprintf(stderr, "quintavell-play: %s: %s\n", path, reason);
  return 1;
}


int main(int argc, char** argv) {
  CliOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    bool has_value = i + 1 < argc;
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (std::strcmp(argument, "--wav") == 0 || std::strcmp(argument, "--ticks") == 0) {
      if (!has_value) return usage("an output file must follow --wav or --ticks");
      if (options.mode != CliMode::live) return usage("--wav and --ticks go one at a time");
      options.mode = argument[2] == 'w' ? CliMode::wav : CliMode::ticks;
      options.output = argv[++i];
    } else if (std::strcmp(argument, "--ticks-limit") == 0) {
      if (!has_value || !cli_parse_size(argv[++i], &options.ticks_limit))
        return usage("--ticks-limit takes a size in bytes, with K, M or G, or 0 for no limit");
    } else if (std::strcmp(argument, "--loop") == 0) {
      // --loop N plays N more passes; --loop alone, without end.
      options.loops = -1;
      if (has_value && std::strspn(argv[i + 1], "0123456789") == std::strlen(argv[i + 1]) && argv[i + 1][0] != 0) {
        const long count = std::strtol(argv[++i], nullptr, 10);
        if (count > 1000000) return usage("--loop takes at most 1000000 passes");
        options.loops = static_cast<int32_t>(count);
      }
    } else if (std::strcmp(argument, "--seconds") == 0) {
      if (!has_value) return usage("a number of seconds must follow --seconds");
      char* end;
      options.seconds = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(options.seconds > 0 && options.seconds <= longest_seconds))
        return usage("--seconds takes a number above 0, at most 86400");
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return usage("unknown option");
    } else if (options.module_path != nullptr) {
      return usage("one module at a time");
    } else {
      options.module_path = argument;
    }
  }
  if (options.module_path == nullptr) return usage("no module given");
  // A file that cannot be read is named with the system's reason before any
  // device is opened.
  FILE* file = std::fopen(options.module_path, "rb");
  if (file == nullptr) return cli_fail(options.module_path, std::strerror(errno));
  std::fclose(file);
  return options.mode == CliMode::live ? cli_play_live(options) : cli_render_offline(options);
}
