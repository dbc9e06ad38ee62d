#!/bin/sh
# cli_parallel.sh PLAY_BINARY SONG_FOLDER [OPTION...]: how much faster
# quintavell-play renders a shelf of songs (every .xm in SONG_FOLDER, into a
# scratch folder of WAV files, with the OPTIONs given, such as --seconds 60
# for more work a song) with -j 1, 2, 4 and one job per core, and that every
# run's files are the same as the serial ones. Prints one line per job
# count: the jobs, the seconds taken (best of three), and the speed-up over
# -j 1.
set -e
play=$1
songs=$2
if [ ! -x "$play" ] || [ ! -d "$songs" ]; then
  echo "usage: $0 PLAY_BINARY SONG_FOLDER [OPTION...]" >&2
  exit 2
fi
shift 2
options="$*"
cores=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
set -- "$songs"/*.xm
echo "$# songs from $songs, $cores cores, options: ${options:-none}"

# The seconds one render of the shelf takes with -j $1, best of three, into $scratch/j$1.
best_of_three() {
  jobs=$1
  shift
  best=""
  for run in 1 2 3; do
    rm -rf "$scratch/j$jobs"
    mkdir "$scratch/j$jobs"
    start=$(date +%s.%N)
    # shellcheck disable=SC2086 # the options are words
    "$play" -q -j "$jobs" $options --wav "$scratch/j$jobs" "$@" 2>/dev/null || true  # a song that fails fails the same each time
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { t = b - a; if (best == "" || t < best) best = t; print best }')
  done
  echo "$best"
}

jobs_list="1 2 4"
[ "$cores" -gt 4 ] && jobs_list="$jobs_list $cores"
serial=""
for jobs in $jobs_list; do
  taken=$(best_of_three "$jobs" "$@")
  [ -z "$serial" ] && serial=$taken
  same="same files"
  if [ "$jobs" != 1 ] && ! diff -r "$scratch/j1" "$scratch/j$jobs" >/dev/null; then same="FILES DIFFER"; fi
  awk -v j="$jobs" -v t="$taken" -v s="$serial" -v same="$same" 'BEGIN { printf "%4s jobs  %7.2f s  %5.2fx  %s\n", j, t, s / t, same }' 
done
