#!/usr/bin/env bash
# The player for Windows, taken as a program outside the tree takes it.
#
#   tests/programs/windows_render_example_test.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# Installs the cross build into a temporary prefix, cross-builds the render
# example against it with find_package (through the mingw toolchain file)
# and with pkg-config, runs both under Wine in a fresh prefix and compares
# their WAV with what the Linux quintavell-play --wav writes, byte for byte.
# The example opens no sound device: Wine needs no sound or display set-up.
set -euo pipefail

build_win=$(realpath "$1")
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "Windows render example: $*" >&2; exit 1; }

cmake --install "$build_win" --prefix "$work/prefix" >/dev/null
[ -f "$work/prefix/lib/libquintavell_player.a" ] || fail "the library was not installed"
unexpected=$(i686-w64-mingw32-nm -g --defined-only --format=posix "$work/prefix/lib/libquintavell_player.a" |
  awk 'NF > 1 { print $1 }' | grep -v -e '^_player_' -e '^_qv_' || true)
[ -z "$unexpected" ] || fail "the library exports names besides the player_ and qv_ calls: $unexpected"

cmake -S "$source_dir/examples" -B "$work/find_package" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$work/find_package" --target render_to_wav >/dev/null

mkdir "$work/pkg-config"
# shellcheck disable=SC2046 # the flags are words
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" i686-w64-mingw32-gcc -std=c99 -Wall -Wextra -Werror -O2 \
  "$source_dir/examples/render_to_wav.c" $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs quintavell-player) \
  -o "$work/pkg-config/render_to_wav.exe"

export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME=$work/home
mkdir -p "$HOME"
wineboot -i >/dev/null 2>&1
wineserver -w

music=$source_dir/resources/music.xm
"$build/player/cli/quintavell-play" --wav "$work/reference.wav" --seconds 10 "$music" >/dev/null
cp "$music" "$work/music.xm"
for way in find_package pkg-config; do
  (cd "$work" && wine "$work/$way/render_to_wav.exe" music.xm "$way.wav" 10 >/dev/null) || fail "$way: the example failed under Wine"
  cmp "$work/$way.wav" "$work/reference.wav" || fail "$way: the WAV differs from the Linux render"
  echo "Windows render example: $way: its WAV under Wine equals the Linux render"
done
