#!/bin/sh
# Prints, for each song, the seconds each player takes to render two minutes
# of it offline (44,100 Hz, 16-bit stereo, linear interpolation), and how many
# times faster ours is than each peer (its seconds / ours).
# Usage: bench/compare_players.sh [BUILD_DIR]   (default: build)
set -e
build=${1:-build}
cmake --build "$build" --target bench_players >/dev/null 2>&1 || { echo "bench_players does not build in $build" >&2; exit 1; }
# The median of five runs of each, so that a busy machine's bursts count less.
"$build/bench/bench_players" --benchmark_format=csv --benchmark_min_time=0.5 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, '
  /^"render\/.*_median"/ {
    split($1, part, "/")          # "render / player / song / real_time_median"
    player = part[2]; song = part[3]
    seconds[player, song] = $3 / 1000   # real_time in ms per iteration
    if (!(song in seen)) { seen[song] = 1; order[++songs] = song }
    players[player] = 1
  }
  END {
    printf "%-10s %11s %11s %11s %10s %10s\n", "song", "quintavell", "libxmp", "libopenmpt", "xmp/ours", "mpt/ours"
    for (i = 1; i <= songs; ++i) {
      s = order[i]; ours = seconds["quintavell", s]
      printf "%-10s %11.3f %11s %11s %10s %10s\n", s, ours, shown("libxmp", s), shown("libopenmpt", s),
             ratio("libxmp", s, ours), ratio("libopenmpt", s, ours)
    }
  }
  function shown(p, s) { return (p in players) ? sprintf("%.3f", seconds[p, s]) : "-" }
  function ratio(p, s, ours) { return (p in players && ours > 0) ? sprintf("%.2f", seconds[p, s] / ours) : "-" }'
