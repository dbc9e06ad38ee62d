#!/bin/sh
# Prints, for every real song in the tree (tests/data/xm/m_*.xm, the intro's
# resources/music.xm) and every song of the benchmark shelf (bench/data/*.xm),
# at each rate (44,100 and 48,000 Hz), the milliseconds of CPU time each
# player takes to render it offline once through (16-bit stereo, linear
# interpolation; the best of five single renders, all players in one run,
# interleaved), and how many times faster ours is than each peer (its time /
# ours). The rows go from the widest margin over libxmp to the thinnest
# (rows where our player does not render at that rate, n/a, come first); the
# last line names the thinnest.
# Usage: [REPS=N] [FORMS=NAME] [RATES=R,R...] bench/compare_players.sh [BUILD_DIR]
#   (default: build; REPS: renders per song, 5; FORMS: our player mixes and
#   converts with its forms up to NAME, scalar, sse2, avx2 or avx512, as on a
#   processor without the wider vectors; default: the fastest this one runs;
#   RATES: a comma list of output rates, default 44100,48000)
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target bench_players >/dev/null 2>&1 || { echo "bench_players does not build in $build" >&2; exit 1; }
set --
for song in "$here"/tests/data/xm/m_*.xm "$here/resources/music.xm" "$here"/bench/data/*.xm; do
  [ -f "$song" ] && set -- "$@" "$song"
done
set -- "--rates=${RATES:-44100,48000}" "$@"
if [ -n "${FORMS:-}" ]; then
  case "$FORMS" in
    scalar | sse2 | avx2 | avx512) ;;
    *) echo "FORMS=$FORMS: the forms are scalar, sse2, avx2 and avx512" >&2; exit 2 ;;
  esac
  set -- "--forms=$FORMS" "$@"
  echo "our player's forms: up to $FORMS"
fi
# A minimum time far below one render: each repetition is one render.
"$build/bench/bench_players" --benchmark_format=csv --benchmark_min_time=0.000001 --benchmark_repetitions="${REPS:-5}" \
  --benchmark_enable_random_interleaving=true "$@" 2>/dev/null | awk -F, '
  NR == 1 || $1 == "name" {
    for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }
    next
  }
  $1 ~ /^"render\// && $1 !~ /_(mean|median|stddev|cv)"$/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")          # render / player / rate / song
    player = part[2]; rate = part[3]; song = part[4]
    row = song SUBSEP rate
    ms = $column["cpu_time"] + 0    # milliseconds of CPU time per rendering of the song
    if (!((player, row) in best) || ms < best[player, row]) best[player, row] = ms
    if (!(row in seen)) {
      seen[row] = 1; order[++rows] = row
      seconds[row] = $column["seconds"]; channels[row] = $column["channels"]
    }
    players[player] = 1
  }
  END {
    # Rows by the margin over libxmp, widest first, n/a before all (insertion sort: a few dozen rows).
    for (i = 1; i <= rows; ++i) {
      r = order[i]
      key[r] = !("libxmp" in players) ? 0 : !(("quintavell", r) in best) ? 1e9 : best["libxmp", r] / best["quintavell", r]
    }
    for (i = 2; i <= rows; ++i)
      for (j = i; j > 1 && key[order[j]] > key[order[j - 1]]; --j) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
    printf "%-24s %6s %4s %7s %11s %11s %11s %9s %9s\n", "song", "rate", "chan", "seconds", "quintavell", "libxmp", "libopenmpt",
           "xmp/ours", "mpt/ours"
    for (i = 1; i <= rows; ++i) {
      r = order[i]; split(r, part, SUBSEP)
      printf "%-24s %6d %4d %7.1f %11s %11s %11s %9s %9s\n", part[1], part[2], channels[r], seconds[r], shown("quintavell", r),
             shown("libxmp", r), shown("libopenmpt", r), ratio("libxmp", r), ratio("libopenmpt", r)
    }
    if (("libxmp" in players) && rows > 0 && key[order[rows]] < 1e9) {
      split(order[rows], part, SUBSEP)
      printf "thinnest margin over libxmp: %s at %d Hz, %.2f times\n", part[1], part[2], key[order[rows]]
    }
  }
  function shown(p, r) { return ((p, r) in best) ? sprintf("%.2f", best[p, r]) : "n/a" }
  function ratio(p, r) {
    return ((p, r) in best && ("quintavell", r) in best && best["quintavell", r] > 0) ? sprintf("%.2f", best[p, r] / best["quintavell", r]) : "n/a"
  }'
