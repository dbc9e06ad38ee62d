// quintavell-play: what the command line asks for and the two ways to play.
#pragma once

#include <cstdint>

enum class CliMode { live, wav, ticks };

struct CliOptions {
  CliMode mode = CliMode::live;
  const char* output = nullptr;  // the file of --wav or --ticks
  double seconds = 0;            // 0: without end when live, 60 s offline
  const char* module_path = nullptr;
};

constexpr double offline_default_seconds = 60;

// Prints "quintavell-play: PATH: REASON" on one line to stderr; returns 1.
int cli_fail(const char* path, const char* reason);

// Each returns the exit status.
int cli_play_live(const CliOptions& options);
int cli_render_offline(const CliOptions& options);
