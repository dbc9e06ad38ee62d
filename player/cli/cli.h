// quintavell-play: what the command line asks for and the two ways to play.
#pragma once

#include <cstdint>

enum class CliMode { live, wav, ticks };

// A tick dump stops at 1 GiB unless --ticks-limit says otherwise: a song at a
// high tempo on many channels writes gigabytes in a minute.
constexpr uint64_t ticks_default_limit = uint64_t{1} << 30;

struct CliOptions {
  CliMode mode = CliMode::live;
  const char* output = nullptr;  // the file of --wav or --ticks
  double seconds = 0;            // song time to play; 0: the song's passes
  int32_t loops = 0;             // passes after the first; -1: without end
  uint64_t ticks_limit = ticks_default_limit;  // bytes a tick dump may take; 0: no limit
  const char* module_path = nullptr;
};

// Frames to play: --seconds of song time, or the song's first pass and
// `loops` later ones. False when that has no end (an endless --loop, or a
// song that never comes back to a row it played).
bool cli_frames_to_play(const CliOptions& options, uint64_t* frames);

// Prints "quintavell-play: PATH: REASON" on one line to stderr; returns 1.
int cli_fail(const char* path, const char* reason);

// The value of --ticks-limit: a number of bytes with an optional K, M or G
// (1024, 1024^2, 1024^3), or 0 for no limit. False when the text is none of these.
bool cli_parse_size(const char* text, uint64_t* bytes);

// Each returns the exit status.
int cli_play_live(const CliOptions& options);
int cli_render_offline(const CliOptions& options);
