// --info: what a module holds, printed without playing it.
#include <cstdio>

#include "player/cli/cli.h"
#include "player/module.h"
#include "player/player.h"
#include "player/sequencer.h"

int cli_print_info(const CliOptions& options, const char* module_path) {
  (void)options;
  if (player_load(module_path, 0, PLAYER_FROM_FILE) == 0) return cli_fail(module_path, load_failure_text(module_load_failure));
  uint32_t samples = 0;
  for (uint32_t i = 0; i < static_cast<uint8_t>(module.instrument_count); ++i) samples += module.instruments[i].sample_count;
  const uint32_t length = player_song_length_ms();
  std::printf("%s\n", module_path);
  std::printf("  title        %s\n", player_get_title());
  std::printf("  channels     %u\n", module.file_channel_count);
  std::printf("  orders       %d (restart at %u)\n", sequencer_order_count(module), module.restart_position);
  std::printf("  patterns     %u\n", module.pattern_count);
  std::printf("  instruments  %u\n", module.instrument_count);
  std::printf("  samples      %u\n", samples);
  std::printf("  frequencies  %s\n", module.flags & 1 ? "linear" : "Amiga");
  std::printf("  speed/BPM    %u/%u\n", module.default_speed, module.default_bpm);
  if (length != 0) {
    std::printf("  length       %u:%02u.%03u\n", length / 60000, length / 1000 % 60, length % 1000);
  } else {
    std::printf("  length       no end\n");
  }
  player_stop();
  return exit_ok;
}
