// --info: what a module holds, printed without playing it.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "player/cli/cli.h"
#include "player/cli/module_file.h"
#include "player/module.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/sequencer.h"

using namespace player;

namespace {

// Loads a module without starting playback, prints its facts line by line and ends with
// player_stop. Most values come from the player's globals module and program_song, which hold the
// file loaded last, while the version, sample names and missing bytes come from a separate reading
// of the file. Live play uses the title and the truncation warning too.
constexpr size_t names_shown = 4;  // the first few sample names

// The first few names that are not empty, in quotes.
std::string first_names(const std::vector<std::string>& names) {
  std::string text;
  size_t shown = 0;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // The dots wait for a fifth name that is not empty, so exactly four names end without them.
    if (shown == names_shown) return text + ", ...";
    text += (shown++ == 0 ? ": \"" : ", \"") + name + "\"";
  }
  return text;
}

}  // namespace

// Reads the title of the module loaded last. A title of spaces alone comes back empty, and live
// play then shows the file name.
std::string cli_song_title() {
  std::string text = player_get_title();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int cli_print_info(const CliOptions&, const char* module_path) {
  if (player_load(module_path, 0, PLAYER_FROM_FILE) == 0) return cli_fail(module_path, load_failure_text(program_song.load_failure));
  ModuleFileFacts facts;
  module_file_facts(module_path, &facts);
  uint32_t samples = 0;
  // The cast keeps the low eight bits of the count, so at most 255 instruments are visited.
  for (uint32_t i = 0; i < static_cast<uint8_t>(module.instrument_count); ++i) samples += module.instruments[i].sample_count;
  const uint32_t length = player_song_length_ms();

  std::printf("%s\n", module_path);
  std::printf("  title        %s\n", cli_song_title().c_str());
  // High byte, then low byte, in hex: 0x0104 prints as 1.04.
  std::printf("  version      %x.%02x\n", facts.version >> 8, facts.version & 0xFF);
  std::printf("  channels     %u\n", module.file_channel_count);
  std::printf("  orders       %d, restart at %u\n", sequencer_order_count(module), module.restart_position);
  std::printf("  patterns     %u\n", module.pattern_count);
  std::printf("  instruments  %u\n", module.instrument_count);
  // Names only when the file's sample headers are the samples the player took.
  const std::string names = facts.sample_names.size() == samples ? first_names(facts.sample_names) : "";
  std::printf("  samples      %u%s\n", samples, names.c_str());
  std::printf("  frequencies  %s\n", module.flags & module_flag_linear ? "linear" : "Amiga");
  std::printf("  speed/BPM    %u/%u\n", module.default_speed, module.default_bpm);
  if (length != 0) {
    // 125250 ms prints as 2:05.250.
    std::printf("  length       %u:%02u.%03u\n", length / 60000, length / 1000 % 60, length % 1000);
  } else {
    std::printf("  length       none: the song never comes back to a row it played\n");
  }
  if (facts.missing_bytes() != 0) {
    std::printf("  truncated    %" PRIu64 " bytes missing at the end\n", facts.missing_bytes());
  } else {
    std::printf("  truncated    no\n");
  }
  player_stop();
  return exit_ok;
}

void cli_warn_if_truncated(const CliOptions& options, const char* module_path) {
  ModuleFileFacts facts;
  // A file whose facts can't be read gets no warning here.
  if (!module_file_facts(module_path, &facts) || facts.missing_bytes() == 0) return;
  const std::string text = std::to_string(facts.missing_bytes()) + " bytes missing at the end: the rest plays as silence";
  cli_warn(options, module_path, text.c_str());
}
