#!/usr/bin/env bash
# The installed player, taken as a program outside the tree takes it.
#
#   tests/programs/installed_examples.sh BUILD_DIR
#
# Installs BUILD_DIR into a temporary prefix and builds the examples against
# it four ways: with find_package, shared (Quintavell::quintavell) and static
# (-DQUINTAVELL_STATIC=ON), and with pkg-config, quintavell (shared) and
# quintavell-static. Each way's render example must write quintavell-play
# --wav's WAV byte for byte, its player example play and end on Enter, and
# its mixing example mix; a shared link must need libquintavell.so.0, a static
# one must not.
set -euo pipefail

build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "installed examples: $*" >&2; exit 1; }
examples=(play_until_enter render_to_wav mix_two_songs)

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in include/quintavell/quintavell.h include/quintavell/version.h lib/libquintavell.a \
            lib/libquintavell.so.0.1.0 lib/libquintavell.so.0 lib/libquintavell.so \
            lib/cmake/Quintavell/QuintavellConfig.cmake lib/pkgconfig/quintavell.pc lib/pkgconfig/quintavell-static.pc; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
readelf -d "$prefix/lib/libquintavell.so.0.1.0" | grep 'SONAME.*\[libquintavell\.so\.0\]' >/dev/null ||
  fail "the shared library's soname is not libquintavell.so.0"

cmake -S "$source_dir/examples" -B "$work/find_package-shared" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/find_package-shared" >/dev/null
cmake -S "$source_dir/examples" -B "$work/find_package-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DQUINTAVELL_STATIC=ON >/dev/null
cmake --build "$work/find_package-static" >/dev/null

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
for way in pkg-config-shared pkg-config-static; do
  mkdir "$work/$way"
  if [ "$way" = pkg-config-shared ]; then package=quintavell; else package=quintavell-static; fi
  for example in "${examples[@]}"; do
    # shellcheck disable=SC2046 # the flags are words
    cc -std=c99 -Wall -Wextra -Werror -pedantic-errors -O2 "$source_dir/examples/$example.c" \
       $(pkg-config --cflags --libs $package) -lm -Wl,-rpath,"$prefix/lib" -o "$work/$way/$example"
  done
done

music=$source_dir/resources/music.xm
jingle=$source_dir/tests/data/xm/m_rhino_sting.xm
"$build/player/cli/quintavell-play" --wav "$work/reference.wav" --seconds 10 "$music" >/dev/null
for way in find_package-shared find_package-static pkg-config-shared pkg-config-static; do
  for example in "${examples[@]}"; do
    needs=$(readelf -d "$work/$way/$example" | grep -c 'NEEDED.*libquintavell\.so\.0' || true)
    case $way in
      *-shared) [ "$needs" -eq 1 ] || fail "$way: $example does not take the shared library" ;;
      *-static) [ "$needs" -eq 0 ] || fail "$way: $example takes the shared library" ;;
    esac
  done
  "$work/$way/render_to_wav" "$music" "$work/$way.wav" 10 >/dev/null
  cmp "$work/$way.wav" "$work/reference.wav" || fail "$way: render_to_wav's WAV differs from quintavell-play's"
  echo | QUINTAVELL_AUDIO=null "$work/$way/play_until_enter" "$music" >/dev/null ||
    fail "$way: play_until_enter did not play"
  "$work/$way/mix_two_songs" "$music" "$jingle" "$work/$way-mix.wav" 4 1 >/dev/null || fail "$way: mix_two_songs failed"
  echo "installed examples: $way: all three built and ran; render_to_wav equals quintavell-play --wav"
done
