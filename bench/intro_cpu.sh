#!/bin/bash
# Prints what share of one core the intro costs: the real binary runs for a
# fixed number of presented frames (QUINTAVELL_ESCAPE_AFTER presses Escape
# after the last), with the null sound device (consumed in real time), and
# its CPU time (user + system, all threads) is divided by its wall time.
#   headless          no window (QUINTAVELL_VIDEO=headless)
#   waits-only        bench_intro_waits: only the waits the intro asks for,
#                     through the same stand-in, for as many frames (the frame
#                     loop's Sleep(0) and Sleep(10), a feeder thread's
#                     waveOutGetPosition and Sleep(5) on the null device):
#                     the floor under the headless figure on this machine
#   above-waits       headless minus waits-only: the intro's own share
#   xvfb-default      full screen on Xvfb (no GPU) with SDL's default renderer
#   xvfb-software     the same with SDL_RENDER_DRIVER=software
#   xvfb-native       the software renderer showing its picture through the X
#                     server's own image calls (SDL_FRAMEBUFFER_ACCELERATION=0)
#                     instead of through an OpenGL texture, which SDL uses by
#                     default and which without a GPU is drawn on the CPU too
# Headless and waits-only run RUNS times each, in turn (default 3); their
# lines are the medians, and "best" the lowest share of the runs.
# Usage: bench/intro_cpu.sh [BUILD_DIR] [FRAMES] [SCREEN]
#   (defaults: build, 900 frames, a 1024x768 screen for Xvfb)
set -e
build=${1:-build}
frames=${2:-900}
screen=${3:-1024x768}
runs=${RUNS:-3}
program="$build/intro/quintavell"
waits="$build/bench/bench_intro_waits"
cmake --build "$build" --target quintavell bench_intro_waits >/dev/null 2>&1 ||
  { echo "quintavell or bench_intro_waits does not build in $build" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One run of a command: "user system wall" seconds into $work/time. The
# shell's `times` gives its children's CPU time to the millisecond.
timed() {
  local start end
  start=$(date +%s%N)
  (
    "$@" >"$work/log" 2>&1 || exit 1
    times >"$work/times"
  ) || return 1
  end=$(date +%s%N)
  # The second line of `times`: the children's user and system time, as 0m0.250s.
  sed -n 2p "$work/times" | awk -v w="$(( (end - start) / 1000 ))" '{
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.3f %.3f %.3f\n", u[1] * 60 + u[2], s[1] * 60 + s[2], w / 1e6 }' >"$work/time"
}

# The intro with the settings of a run.
intro() { env QUINTAVELL_AUDIO=null QUINTAVELL_TICKS=1 QUINTAVELL_ESCAPE_AFTER="$frames" "$@" "$program"; }

line() {  # name user system wall [best share]
  awk -v n="$1" -v u="$2" -v s="$3" -v w="$4" -v f="$frames" -v b="${5:-}" 'BEGIN {
    printf "%-14s %7.3f %7.3f %7.2f %6.1f %8.2f %%", n, u, s, w, f / w, 100 * (u + s) / w
    if (b != "") printf "  (best %.2f %%)", b
    printf "\n" }'
}

# One run: its CPU seconds, wall seconds and CPU / wall, on one line.
measure() {
  local name=$1
  shift
  if ! timed intro "$@"; then
    echo "$name: the intro failed: $(head -c 300 "$work/log")" >&2
    return 1
  fi
  line "$name" $(cat "$work/time")
}

# The median run of a list of "user system wall" lines (by CPU share), and
# the lowest share.
median_of() {
  awk '{ print 100 * ($1 + $2) / $3, $0 }' "$1" | sort -n | awk '
    { share[NR] = $1; row[NR] = $2 " " $3 " " $4 }
    END { m = int((NR + 1) / 2); print row[m], share[1] }'
}

printf "%-14s %7s %7s %7s %6s %10s\n" "run" "user s" "sys s" "wall s" "fps" "cpu/wall"
echo "(load: $(cut -d' ' -f1-3 /proc/loadavg))"
: >"$work/headless"
: >"$work/waits"
for _ in $(seq "$runs"); do
  timed intro QUINTAVELL_VIDEO=headless || { echo "headless: the intro failed: $(head -c 300 "$work/log")" >&2; exit 1; }
  cat "$work/time" >>"$work/headless"
  timed env QUINTAVELL_AUDIO=null "$waits" "$frames" ||
    { echo "waits-only: bench_intro_waits failed: $(head -c 300 "$work/log")" >&2; exit 1; }
  cat "$work/time" >>"$work/waits"
done
read -r hu hs hw hbest < <(median_of "$work/headless")
read -r wu ws ww wbest < <(median_of "$work/waits")
line headless "$hu" "$hs" "$hw" "$hbest"
line waits-only "$wu" "$ws" "$ww" "$wbest"
awk -v hu="$hu" -v hs="$hs" -v hw="$hw" -v wu="$wu" -v ws="$ws" -v ww="$ww" 'BEGIN {
  printf "%-14s %7s %7s %7s %6s %8.2f %%\n", "above-waits", "", "", "", "", 100 * ((hu + hs) / hw - (wu + ws) / ww) }'
if command -v Xvfb >/dev/null; then
  # Xvfb picks a free display and writes its number to descriptor 3.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen}x24" 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
  done
  display=":$(head -n1 "$work/display")"
  measure xvfb-default env -u QUINTAVELL_VIDEO -u SDL_RENDER_DRIVER -u WAYLAND_DISPLAY DISPLAY="$display"
  measure xvfb-software env -u QUINTAVELL_VIDEO -u WAYLAND_DISPLAY -u SDL_FRAMEBUFFER_ACCELERATION \
    DISPLAY="$display" SDL_RENDER_DRIVER=software
  measure xvfb-native env -u QUINTAVELL_VIDEO -u WAYLAND_DISPLAY DISPLAY="$display" SDL_RENDER_DRIVER=software \
    SDL_FRAMEBUFFER_ACCELERATION=0
else
  echo "Xvfb is not installed: no window figures (tools/install-deps.sh installs it)" >&2
fi
