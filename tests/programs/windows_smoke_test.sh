#!/usr/bin/env bash
# Smoke test of quintavell.exe under Wine, on a real X server (Xvfb).
#
#   tests/programs/windows_smoke_test.sh EXE BUILD_DIR
#
# EXE is the cross-built quintavell.exe; BUILD_DIR the Linux build, whose
# quintavell-play renders the reference music and whose pcm_compare holds the
# recording against it. Two runs in a fresh Wine prefix with a 640 x 480
# virtual desktop:
#   1. with ALSA's default device writing raw sound to a file: the program must
#      draw the intro (bars on rows 50 and 430 from the colour cycle, the caption
#      in its corner), play the music that quintavell-play renders, and end with
#      status 0 within a few seconds of Escape;
#   2. with no sound driver at all: it must still draw and end with 0 on Escape.
set -euo pipefail

exe=$(realpath "$1")
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
echo "smoke test: working in $work"
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb_pid >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$work/home
mkdir -p "$HOME"

display_number=$((90 + RANDOM % 100))
Xvfb :$display_number -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display_number
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 640x480 /f >/dev/null 2>&1
wineserver -w

fail() { echo "smoke test: $*" >&2; exit 1; }

# Prints the pixels of one row of a screenshot as "R G B" lines.
row_pixels() { convert "$1" -crop "640x1+0+$2" +repage -depth 8 txt:- |
  sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'; }

# The colour cycle: 768 hues at half intensity, six segments of 128 steps.
colour_cycle() { awk 'BEGIN { for (s = 0; s < 6; s++) for (k = 0; k < 128; k++) {
  up = k + 1; down = 127 - k;
  if (s == 0) print 0, up, 128;   else if (s == 1) print 0, 128, down;
  else if (s == 2) print up, 128, 0; else if (s == 3) print 128, down, 0;
  else if (s == 4) print 128, 0, up; else print down, 0, 128 } }'; }
colour_cycle > "$work/cycle.txt"

# A bar row: 640 consecutive entries of the colour cycle.
bar_ok() { row_pixels "$1" "$2" | awk 'NR == FNR { cycle[NR - 1] = $0; index_of[$0] = NR - 1; next }
  { if (!($0 in index_of)) exit 1; at = index_of[$0];
    if (FNR > 1 && at != (previous + 1) % 768 && !(cycle[at] == cycle[(previous + 1) % 768])) exit 1;
    previous = at; n++ }
  END { exit n == 640 ? 0 : 1 }' "$work/cycle.txt" -; }

# The caption: columns 558 to 639 of rows 468 to 479 hold caption.bmp exactly.
convert "$source_dir/resources/caption.bmp" -depth 8 txt:- |
  sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' > "$work/caption.txt"
caption_ok() { convert "$1" -crop 82x12+558+468 +repage -depth 8 txt:- |
  sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
  cmp -s - "$work/caption.txt"; }

# Runs the program, waits until it shows the intro, sends Escape and checks the exit.
run_once() {
  local name=$1
  wine "$exe" &
  local pid=$! shown=0
  for _ in $(seq 60); do
    sleep 0.5
    import -window root "$work/$name.png" 2>/dev/null || continue
    if bar_ok "$work/$name.png" 50 && bar_ok "$work/$name.png" 430 && caption_ok "$work/$name.png"; then
      shown=1
      break
    fi
  done
  [ $shown = 1 ] || { kill $pid 2>/dev/null; fail "$name: the intro did not appear (last screenshot kept as $name.png)"; }
  sleep 1
  xdotool key Escape
  local status=0 waited=0
  while kill -0 $pid 2>/dev/null && [ $waited -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "$name: still running 5 s after Escape"; }
  wait $pid || status=$?
  [ $status = 0 ] || fail "$name: exit status $status"
  echo "smoke test: $name: drew the intro and ended with 0 on Escape"
}

# Run 1: sound to a file through ALSA's file plugin. ALSA reads only our own
# configuration, not the machine's: where PulseAudio is installed, the system
# configuration calls a hook from a 64-bit-only plugin package, and the 32-bit
# ALSA inside Wine then finds no default device at all. A ~/.asoundrc cannot
# help, since it is read after the system configuration.
cat > "$work/asound.conf" <<ASOUND
pcm.!default {
  type file
  slave { pcm { type null } }
  file "$work/sound.raw"
  format "raw"
}
ASOUND
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
wineserver -w
ALSA_CONFIG_PATH=$work/asound.conf run_once with-sound
wineserver -k >/dev/null 2>&1 || true
"$build/player/cli/quintavell-play" --wav "$work/reference.wav" --seconds 4 "$source_dir/resources/music.xm" >/dev/null
"$build/tools/pcm_compare/pcm_compare" "$work/sound.raw" "$work/reference.wav" 44100 ||
  fail "with-sound: the music played is not the song's first second"

# Run 2: no sound driver at all.
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true
run_once silent
echo "smoke test: passed"
