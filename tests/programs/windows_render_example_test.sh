#!/usr/bin/env bash
# The player for Windows, taken as a program outside the tree takes it.
#
#   tests/programs/windows_render_example_test.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# WINDOWS_BUILD_DIR is a cross build for 32-bit (cmake/mingw-i686.cmake) or
# 64-bit Windows (cmake/mingw-x86_64.cmake). Installs it into a temporary
# prefix, checks that the static library makes only the public calls global
# and that the DLL exports them and nothing else, cross-builds the render
# example against the DLL and against the static library, each with
# find_package (through the same toolchain file) and with pkg-config, runs
# all four under Wine in a fresh prefix and compares their WAV with what the
# Linux quintavell-play --wav writes, byte for byte. The example opens no
# sound device: Wine needs no sound or display set-up.
set -euo pipefail

build_win=$(realpath "$1")
build=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
fail() { echo "Windows render example: $*" >&2; exit 1; }

compiler=$(sed -n "s/^CMAKE_NM:[A-Z]*=//p" "$build_win/CMakeCache.txt")
case $(basename "$compiler") in
  i686-w64-mingw32-*) triple=i686-w64-mingw32 toolchain=mingw-i686.cmake symbol_prefix=_ bits=32 wine_arch=win32 ;;
  x86_64-w64-mingw32-*) triple=x86_64-w64-mingw32 toolchain=mingw-x86_64.cmake symbol_prefix= bits=64 wine_arch=win64 ;;
  *) fail "$build_win is not a mingw-w64 build" ;;
esac
wine=wine
command -v wine >/dev/null || wine=wine$bits
trap 'wineserver -k >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

cmake --install "$build_win" --prefix "$work/prefix" >/dev/null
for file in lib/libquintavell.a lib/libquintavell.dll.a bin/libquintavell.dll; do
  [ -f "$work/prefix/$file" ] || fail "$file was not installed"
done
# Global names: the public calls, and the names that a PE link leaves
# global in a form no program's name can take (quintavell.internal.*).
unexpected=$("$triple-nm" -g --defined-only --format=posix "$work/prefix/lib/libquintavell.a" |
  awk 'NF > 1 { print $1 }' | grep -v -e "^${symbol_prefix}qv_" -e '^quintavell\.internal\.' || true)
[ -z "$unexpected" ] || fail "libquintavell.a makes names global besides the qv_ calls: $unexpected"
exports=$("$triple-objdump" -p "$work/prefix/bin/libquintavell.dll" |
  awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && NF == 0 { table = 0 } table { print $NF }')
echo "$exports" | grep '^qv_render_s16$' >/dev/null || fail "the DLL does not export the qv_ calls"
unexpected=$(echo "$exports" | grep -v '^qv_' || true)
[ -z "$unexpected" ] || fail "the DLL exports names besides the qv_ calls: $unexpected"
"$triple-objdump" -p "$work/prefix/bin/libquintavell.dll" | grep -i 'DLL Name' | grep -v -i -e kernel32 -e msvcrt -e winmm &&
  fail "the DLL needs DLLs besides the system's own"

# The shared way: find_package's Quintavell::quintavell and pkg-config's
# quintavell link the import library, and the program finds the DLL beside
# it; the static way links libquintavell.a.
for linkage in shared static; do
  option=OFF package=quintavell
  [ $linkage = static ] && option=ON package=quintavell-static
  cmake -S "$source_dir/examples" -B "$work/find_package-$linkage" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/$toolchain" -DQUINTAVELL_STATIC=$option >/dev/null
  cmake --build "$work/find_package-$linkage" --target render_to_wav >/dev/null
  mkdir "$work/pkg-config-$linkage"
  # shellcheck disable=SC2046 # the flags are words
  "$triple-gcc" -std=c99 -Wall -Wextra -Werror -O2 "$source_dir/examples/render_to_wav.c" \
    $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs $package) \
    -o "$work/pkg-config-$linkage/render_to_wav.exe"
done
for way in find_package-shared pkg-config-shared; do
  cp "$work/prefix/bin/libquintavell.dll" "$work/$way/"
  "$triple-objdump" -p "$work/$way/render_to_wav.exe" | grep 'DLL Name: libquintavell.dll' >/dev/null ||
    fail "$way: render_to_wav.exe does not take the DLL"
done
for way in find_package-static pkg-config-static; do
  "$triple-objdump" -p "$work/$way/render_to_wav.exe" | grep 'DLL Name: libquintavell.dll' >/dev/null &&
    fail "$way: render_to_wav.exe takes the DLL"
done

export WINEPREFIX=$work/wine WINEARCH=$wine_arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME=$work/home
mkdir -p "$HOME"
"$wine" wineboot -i >/dev/null 2>&1
wineserver -w

music=$source_dir/resources/music.xm
"$build/player/cli/quintavell-play" --wav "$work/reference.wav" --seconds 10 "$music" >/dev/null
cp "$music" "$work/music.xm"
for way in find_package-shared find_package-static pkg-config-shared pkg-config-static; do
  (cd "$work" && "$wine" "$work/$way/render_to_wav.exe" music.xm "$way.wav" 10 >/dev/null) ||
    fail "$way: the example failed under Wine"
  cmp "$work/$way.wav" "$work/reference.wav" || fail "$way: the WAV differs from the Linux render"
  echo "Windows render example ($bits-bit): $way: its WAV under Wine equals the Linux render"
done
