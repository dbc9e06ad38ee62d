#!/usr/bin/env bash
# The installed player, taken as a program outside the tree takes it.
#
#   tests/programs/installed_examples.sh BUILD_DIR
#
# Installs BUILD_DIR into a temporary prefix; checks that the library makes
# only the player_ calls global; builds both examples against that prefix
# twice, with find_package and with pkg-config; then runs each
# render example, whose WAV must equal quintavell-play --wav byte for byte,
# and each player example, which must play and end on Enter.
set -euo pipefail

build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "installed examples: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in include/quintavell/player.h include/quintavell/version.h lib/libquintavell_player.a \
            lib/cmake/Quintavell/QuintavellConfig.cmake lib/pkgconfig/quintavell-player.pc; do
  [ -f "$work/prefix/$file" ] || fail "$file was not installed"
done

cmake -S "$source_dir/examples" -B "$work/find_package" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/find_package" >/dev/null

mkdir "$work/pkg-config"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
for example in play_until_enter render_to_wav; do
  # shellcheck disable=SC2046 # the flags are words
  cc -std=c99 -Wall -Wextra -Werror -pedantic-errors -O2 "$source_dir/examples/$example.c" \
     $(pkg-config --cflags --libs quintavell-player) -o "$work/pkg-config/$example"
done

# Only the public calls are global: a program may use the player's own
# names (its records, the stand-in's Windows calls) for things of its own.
exported=$(nm -g --defined-only --format=posix "$work/prefix/lib/libquintavell_player.a" | awk 'NF > 1 { print $1 }')
unexpected=$(echo "$exported" | grep -v -e '^player_' -e '^qv_' || true)
[ -z "$unexpected" ] || fail "the library exports names besides the player_ and qv_ calls: $unexpected"
for call in $(grep -o '\bqv_[a-z_0-9]*(' "$work/prefix/include/quintavell/quintavell.h" | tr -d '(' | sort -u); do
  echo "$exported" | grep -qx "$call" || fail "the library does not export $call"
done
cat > "$work/same_names.c" <<'C'
#include <quintavell/player.h>
int module, title, voices, channels, accumulation, output_buffer;
void Sleep(void) {}
int CreateThread(void) { return 0; }
int main(void) { Sleep(); return player_load("", 0, PLAYER_FROM_FILE) + CreateThread() + module + title; }
C
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 "$work/same_names.c" $(pkg-config --cflags --libs quintavell-player) -o "$work/same_names" ||
  fail "a program with names of the player's own records does not link"
"$work/same_names" || fail "a program with names of the player's own records does not run"

music=$source_dir/resources/music.xm
"$build/player/cli/quintavell-play" --wav "$work/reference.wav" --seconds 10 "$music" >/dev/null
for way in find_package pkg-config; do
  "$work/$way/render_to_wav" "$music" "$work/$way.wav" 10 >/dev/null
  cmp "$work/$way.wav" "$work/reference.wav" || fail "$way: render_to_wav's WAV differs from quintavell-play's"
  echo | QUINTAVELL_AUDIO=null "$work/$way/play_until_enter" "$music" >/dev/null ||
    fail "$way: play_until_enter did not play"
  echo "installed examples: $way: both built; render_to_wav equals quintavell-play --wav"
done
