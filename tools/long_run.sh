#!/bin/sh
# tools/long_run.sh [SECONDS] [BUILD_DIR]
#
# Runs the intro headless (QUINTAVELL_VIDEO=headless) for about SECONDS
# (600 unless given) with the sound device writing what it plays to a WAV
# file (QUINTAVELL_AUDIO=wav:FILE, consumed in real time), and checks:
#   - the resident memory (VmRSS) sampled every 5 s does not grow after
#     start-up (the first sample, 5 s in) by more than 256 KB;
#   - the program ends with status 0 on Escape, which the stand-in presses
#     after the picture that QUINTAVELL_ESCAPE_AFTER names, set from SECONDS
#     and the frame rate measured in two short runs first;
#   - the recording equals quintavell-play --wav of resources/music.xm over
#     its whole length (a feeder thread that fell a lap behind would have
#     played stale blocks);
#   - the recording is as long as the program ran until it closed the
#     device (the file's last change), within 1 s: the song time advances
#     with the clock.
# BUILD_DIR (build-rel unless given) is configured and built as needed.
# Prints the figures; exit status 0 when every check holds, 1 otherwise.
set -eu

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-rel}
work=$build/long-run
rss_growth_limit_kb=256  # a leak of even a few bytes a frame passes this in ten minutes
length_slack_s=1         # start-up before the device opens and shutdown after it closes
# The end of the run is the recording's modification time, which the kernel
# takes from a coarse clock that may lag the real time by a timer tick (up to
# 10 ms); the device takes all that real time has played up to its close, so
# the recording may come out that much longer than the run measured so.
timestamp_slack_s=0.02

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DQUINTAVELL_BENCH=OFF
fi
cmake --build "$build" --target quintavell quintavell-play pcm_compare
intro=$build/intro/quintavell
play=$build/player/cli/quintavell-play
compare=$build/tools/pcm_compare/pcm_compare
mkdir -p "$work"

now() { date +%s.%N; }
# awk does the arithmetic with fractions.
calc() { awk "BEGIN { print $1 }"; }

# The frame rate: two runs of different lengths, so that start-up and
# shutdown drop out of the difference.
timed_frames() {
  t0=$(now)
  QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO=null QUINTAVELL_ESCAPE_AFTER=$1 "$intro"
  calc "$(now) - $t0"
}
short=$(timed_frames 50)
long=$(timed_frames 350)
fps=$(calc "300 / ($long - $short)")
frames=$(calc "int($seconds * $fps + 0.5)")

recording=$work/recorded.wav
reference=$work/reference.wav
rm -f "$recording" "$reference"
start=$(now)
QUINTAVELL_VIDEO=headless QUINTAVELL_AUDIO="wav:$recording" QUINTAVELL_ESCAPE_AFTER=$frames "$intro" &
pid=$!

# VmRSS in KB every 5 s while the program runs.
baseline=""
peak=0
samples=0
while sleep 5; do
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] || break
  samples=$((samples + 1))
  if [ -z "$baseline" ]; then baseline=$rss; fi
  if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
done
status=0
wait "$pid" || status=$?
# The device closes, and the recording is complete, just before the program ends.
wall=$(calc "$(stat -c %.9Y "$recording" 2>/dev/null || now) - $start")

failed=0
fail() {
  echo "long run: FAILED: $1"
  failed=1
}

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
growth=$(( ${baseline:-0} > 0 ? peak - baseline : 0 ))
[ -n "$baseline" ] || fail "no memory sample: the run ended within 5 s"
[ "$growth" -le "$rss_growth_limit_kb" ] || fail "resident memory grew by $growth KB after start-up"

# 44-byte WAV header; 4 bytes a frame at 44,100 frames a second.
recorded_bytes=$(( $(stat -c %s "$recording" 2>/dev/null || echo 44) - 44 ))
recorded_frames=$((recorded_bytes / 4))
recorded_s=$(calc "$recorded_frames / 44100")
short_by=$(calc "$wall - $recorded_s")
[ "$(calc "($short_by >= -$timestamp_slack_s && $short_by <= $length_slack_s) ? 1 : 0")" -eq 1 ] ||
  fail "recorded $recorded_s s of sound in $wall s of running"

# The reference outlasts the recording, so that the recording's end bounds
# the comparison; a first pass learns how many frames follow the leading
# silence, the second compares exactly those.
"$play" --wav "$reference" --seconds "$(calc "$recorded_s + 2")" "$root/resources/music.xm"
matched=$("$compare" "$recording" "$reference" 999999999 || true)
echo "$matched"
comparable=$(echo "$matched" | sed -n 's/^pcm_compare: only \([0-9]*\) frames to compare$/\1/p')
if [ -n "$comparable" ] && [ "$comparable" -gt 0 ]; then
  "$compare" "$recording" "$reference" "$comparable" >/dev/null || fail "the recording differs from the offline render"
else
  fail "the recording differs from the offline render"
fi

echo "long run: frame rate $fps frames/s, Escape after $frames frames"
echo "long run: ran $wall s, exit status $status"
echo "long run: resident memory $baseline KB after start-up, peak $peak KB, growth $growth KB ($samples samples)"
echo "long run: recorded $recorded_frames frames = $recorded_s s; ${comparable:-0} frames equal the offline render"
[ "$failed" -eq 0 ] && echo "long run: passed"
exit $failed
