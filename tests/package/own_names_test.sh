#!/bin/sh
# The library exports the qv_ calls of its header and nothing else, and a program with functions of its
# own named as the player's internals links and runs against it, shared and
# static, with the same sound from both.
#
#   tests/package/own_names_test.sh CC BUILD_DIR
#
# Exits with 77 (skipped) while the player defines no qv_ calls yet.
set -eu
cc=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
library=$build/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "own names: $*" >&2; exit 1; }

exported=$(nm -D --defined-only --format=posix "$library/libquintavell.so" | awk '$2 != "A" { sub(/@.*/, "", $1); print $1 }')
[ -n "$exported" ] || { echo "own names: the library defines no qv_ calls yet"; exit 77; }
unexpected=$(echo "$exported" | grep -v '^qv_' || true)
[ -z "$unexpected" ] || fail "the shared library exports names besides the qv_ calls: $unexpected"
for call in $(grep -o 'qv_[a-z_0-9]*(' "$build/include/quintavell/quintavell.h" | tr -d '(' | sort -u); do
  echo "$exported" | grep -qx "$call" || fail "the shared library does not export $call"
done
unexpected=$(nm -g --defined-only --format=posix "$library/libquintavell.a" | awk 'NF > 1 { print $1 }' | grep -v '^qv_' || true)
[ -z "$unexpected" ] || fail "the static library has global names besides the qv_ calls: $unexpected"

flags="-std=c99 -Wall -Wextra -Werror -pedantic-errors -O2 -I$build/include"
# shellcheck disable=SC2086 # the flags are words
"$cc" $flags "$here/own_names.c" -L"$library" -lquintavell -Wl,-rpath,"$library" -o "$work/shared" ||
  fail "the program does not link against the shared library"
# shellcheck disable=SC2086
"$cc" $flags "$here/own_names.c" "$library/libquintavell.a" -lstdc++ -lm -lpthread -ldl -o "$work/static" ||
  fail "the program does not link against the static library"
readelf -d "$work/shared" | grep -q 'NEEDED.*libquintavell\.so\.0' || fail "the shared link does not need libquintavell.so.0"
readelf -d "$work/static" | grep -q 'NEEDED.*libquintavell' && fail "the static link needs the shared library"

music=$source_dir/resources/music.xm
"$work/shared" "$music" > "$work/shared.txt" || fail "the program does not run against the shared library"
"$work/static" "$music" > "$work/static.txt" || fail "the program does not run against the static library"
cmp -s "$work/shared.txt" "$work/static.txt" || fail "the two links render differently"
echo "own names: shared and static: $(cat "$work/shared.txt")"
