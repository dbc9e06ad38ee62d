#!/bin/bash
# Prints what share of one core the intro costs: the real binary runs for a
# fixed number of presented frames (QUINTAVELL_ESCAPE_AFTER presses Escape
# after the last), with the null sound device (consumed in real time), and
# its CPU time (user + system, all threads) is divided by its wall time.
#   headless          no window (QUINTAVELL_VIDEO=headless)
#   xvfb-default      full screen on Xvfb (no GPU) with SDL's default renderer
#   xvfb-software     the same with SDL_RENDER_DRIVER=software
#   xvfb-native       the software renderer showing its picture through the X
#                     server's own image calls (SDL_FRAMEBUFFER_ACCELERATION=0)
#                     instead of through an OpenGL texture, which SDL uses by
#                     default and which without a GPU is drawn on the CPU too
# Usage: bench/intro_cpu.sh [BUILD_DIR] [FRAMES] [SCREEN]
#   (defaults: build, 900 frames, a 1024x768 screen for Xvfb)
set -e
build=${1:-build}
frames=${2:-900}
screen=${3:-1024x768}
program="$build/intro/quintavell"
cmake --build "$build" --target quintavell >/dev/null 2>&1 || { echo "quintavell does not build in $build" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One run: its CPU seconds, wall seconds and CPU / wall, on one line.
measure() {
  local name=$1
  shift
  if ! /usr/bin/time -f "%U %S %e" -o "$work/time" env QUINTAVELL_AUDIO=null QUINTAVELL_TICKS=1 \
         QUINTAVELL_ESCAPE_AFTER="$frames" "$@" "$program" >"$work/log" 2>&1; then
    echo "$name: the intro failed: $(head -c 300 "$work/log")" >&2
    return 1
  fi
  read -r user system wall <"$work/time"
  awk -v n="$name" -v u="$user" -v s="$system" -v w="$wall" -v f="$frames" 'BEGIN {
    printf "%-14s %7.2f %7.2f %7.2f %6.1f %8.2f %%\n", n, u, s, w, f / w, 100 * (u + s) / w }'
}

printf "%-14s %7s %7s %7s %6s %10s\n" "run" "user s" "sys s" "wall s" "fps" "cpu/wall"
measure headless QUINTAVELL_VIDEO=headless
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
