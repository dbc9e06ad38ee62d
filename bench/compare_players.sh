#!/bin/sh
# Prints, for every real song in the tree (tests/data/xm/m_*.xm, the intro's
# resources/music.xm and bench/data/stress32.xm), the milliseconds of CPU
# time each player takes to render it offline once through (44,100 Hz,
# 16-bit stereo, linear interpolation; the best of five single renders, all
# players in one run, interleaved), and how many times faster ours is than
# each peer (its time / ours). The rows go from the widest margin over libxmp
# to the thinnest; the last line names the thinnest.
# Usage: [REPS=N] [FORMS=NAME] bench/compare_players.sh [BUILD_DIR]
#   (default: build; REPS: renders per song, 5; FORMS: our player mixes and
#   converts with its forms up to NAME, scalar, sse2, avx2 or avx512, as on a
#   processor without the wider vectors; default: the fastest this one runs)
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target bench_players >/dev/null 2>&1 || { echo "bench_players does not build in $build" >&2; exit 1; }
set --
for song in "$here"/tests/data/xm/m_*.xm "$here/resources/music.xm" "$here/bench/data/stress32.xm"; do
  [ -f "$song" ] && set -- "$@" "$song"
done
# A minimum time far below one render: each repetition is one render.
if [ -n "${FORMS:-}" ]; then
  case "$FORMS" in
    scalar | sse2 | avx2 | avx512) ;;
    *) echo "FORMS=$FORMS: the forms are scalar, sse2, avx2 and avx512" >&2; exit 2 ;;
  esac
  set -- "--forms=$FORMS" "$@"
  echo "our player's forms: up to $FORMS"
fi
"$build/bench/bench_players" --benchmark_format=csv --benchmark_min_time=0.000001 --benchmark_repetitions="${REPS:-5}" \
  --benchmark_enable_random_interleaving=true "$@" 2>/dev/null | awk -F, '
  NR == 1 || $1 == "name" {
    for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }
    next
  }
  $1 ~ /^"render\// && $1 !~ /_(mean|median|stddev|cv)"$/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")          # render / player / song
    player = part[2]; song = part[3]
    ms = $column["cpu_time"] + 0    # milliseconds of CPU time per rendering of the song
    if (!((player, song) in best) || ms < best[player, song]) best[player, song] = ms
    if (!(song in seen)) {
      seen[song] = 1; order[++songs] = song
      seconds[song] = $column["seconds"]; channels[song] = $column["channels"]
    }
    players[player] = 1
  }
  END {
    # Rows by the margin over libxmp, widest first (insertion sort: a handful of songs).
    for (i = 1; i <= songs; ++i) key[order[i]] = ("libxmp" in players) ? best["libxmp", order[i]] / best["quintavell", order[i]] : 0
    for (i = 2; i <= songs; ++i)
      for (j = i; j > 1 && key[order[j]] > key[order[j - 1]]; --j) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
    printf "%-24s %4s %7s %11s %11s %11s %9s %9s\n", "song", "chan", "seconds", "quintavell", "libxmp", "libopenmpt", "xmp/ours", "mpt/ours"
    for (i = 1; i <= songs; ++i) {
      s = order[i]; ours = best["quintavell", s]
      printf "%-24s %4d %7.1f %11.2f %11s %11s %9s %9s\n", s, channels[s], seconds[s], ours, shown("libxmp", s),
             shown("libopenmpt", s), ratio("libxmp", s, ours), ratio("libopenmpt", s, ours)
    }
    if (("libxmp" in players) && songs > 0)
      printf "thinnest margin over libxmp: %s, %.2f times\n", order[songs], key[order[songs]]
  }
  function shown(p, s) { return (p in players) ? sprintf("%.2f", best[p, s]) : "-" }
  function ratio(p, s, ours) { return (p in players && ours > 0) ? sprintf("%.2f", best[p, s] / ours) : "-" }'
