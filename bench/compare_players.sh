#!/bin/sh
# Prints, for each song, the seconds each player takes to render two minutes
# of it offline (44,100 Hz, 16-bit stereo, linear interpolation), and how many
# times faster ours is than the faster peer.
# Usage: bench/compare_players.sh [BUILD_DIR]   (default: build)
set -e
build=${1:-build}
cmake --build "$build" --target bench_players >/dev/null
"$build/bench/bench_players" --benchmark_format=csv --benchmark_min_time=1 2>/dev/null | awk -F, '
  /^"render\// {
    split($1, part, "/")          # "render / player / song / real_time"
    player = part[2]; song = part[3]
    seconds[player, song] = $3 / 1000   # real_time in ms per iteration
    if (!(song in seen)) { seen[song] = 1; order[++songs] = song }
    players[player] = 1
  }
  END {
    printf "%-10s %12s %12s %12s %14s\n", "song", "quintavell", "libxmp", "libopenmpt", "peer/ours"
    for (i = 1; i <= songs; ++i) {
      s = order[i]; ours = seconds["quintavell", s]
      best = 0
      for (p in players) if (p != "quintavell" && (best == 0 || seconds[p, s] < best)) best = seconds[p, s]
      xmp = ("libxmp" in players) ? sprintf("%.3f", seconds["libxmp", s]) : "-"
      mpt = ("libopenmpt" in players) ? sprintf("%.3f", seconds["libopenmpt", s]) : "-"
      ratio = (best > 0 && ours > 0) ? sprintf("%.2f", best / ours) : "-"
      printf "%-10s %12.3f %12s %12s %14s\n", s, ours, xmp, mpt, ratio
    }
  }'
