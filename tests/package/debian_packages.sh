#!/usr/bin/env bash
# The Debian packages as a user on Debian 12 takes them (as root: it installs
# and removes them on this machine).
#
#   tests/package/debian_packages.sh BUILD_DIR
#
# BUILD_DIR is a build configured with -DCMAKE_INSTALL_PREFIX=/usr. Makes
# quintavell, libquintavell0 and libquintavell-dev with cpack, checks them
# with lintian (no errors), installs them with apt-get, runs quintavell-play
# --version and the render example built against the installed packages
# (shared and static, with find_package and with pkg-config), compares its WAV with
# quintavell-play's, and removes the packages again.
set -euo pipefail

build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
packages=(quintavell libquintavell0 libquintavell-dev)
cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "Debian packages: $*" >&2; exit 1; }

installed() { dpkg -s "$1" 2>/dev/null | grep '^Status: install ok installed' >/dev/null; }
for package in "${packages[@]}"; do
  ! installed "$package" || fail "$package is installed already: remove it first"
done
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack failed"
debs=()
for package in "${packages[@]}"; do
  deb=$(ls "$work"/"${package}"_*.deb 2>/dev/null) || fail "no package $package"
  debs+=("$deb")
  echo "Debian packages: $(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
done
status=0
lintian --fail-on error "${debs[@]}" > "$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null || fail "apt-get could not install them"
version=$(quintavell-play --version) || fail "quintavell-play --version failed"
echo "Debian packages: installed; quintavell-play --version: $version"
[ -f /usr/share/man/man1/quintavell.1.gz ] || fail "the manual page quintavell(1) is not installed"

# Shared and static, each with find_package and with pkg-config, the
# packages' files found where Debian keeps them, without a path.
for linkage in shared static; do
  option=OFF package=quintavell
  [ $linkage = static ] && option=ON package=quintavell-static
  cmake -S "$source_dir/examples" -B "$work/find_package-$linkage" -G Ninja -DQUINTAVELL_STATIC=$option >/dev/null ||
    fail "find_package(Quintavell) failed"
  cmake --build "$work/find_package-$linkage" --target render_to_wav >/dev/null ||
    fail "render_to_wav does not build with find_package ($linkage)"
  mkdir "$work/pkg-config-$linkage"
  # shellcheck disable=SC2046 # the flags are words
  cc -std=c99 -Wall -Wextra -Werror -O2 "$source_dir/examples/render_to_wav.c" $(pkg-config --cflags --libs $package) \
     -o "$work/pkg-config-$linkage/render_to_wav" || fail "render_to_wav does not build with pkg-config ($linkage)"
done

music=$source_dir/resources/music.xm
quintavell-play --wav "$work/reference.wav" --seconds 10 "$music" >/dev/null
for way in find_package-shared find_package-static pkg-config-shared pkg-config-static; do
  "$work/$way/render_to_wav" "$music" "$work/$way.wav" 10 >/dev/null || fail "$way: render_to_wav failed"
  cmp "$work/$way.wav" "$work/reference.wav" || fail "$way: render_to_wav's WAV differs from quintavell-play's"
done
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null || fail "apt-get could not remove them"
for package in "${packages[@]}"; do
  ! dpkg -s "$package" >/dev/null 2>&1 || fail "$package is still known to dpkg"
done
echo "Debian packages: lintian without errors; installed, the render example built against them equals quintavell-play --wav; removed"
