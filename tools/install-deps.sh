#!/bin/sh
# Installs what building, running and testing QUINTAVELL needs on Debian 12
# (an X server without a screen, ImageMagick and xdotool for the test that
# runs the intro on a real X server; emscripten, node-acorn and chromium for
# the web build and its tests in a browser; libsndfile for quintavell-play's
# encoders, which its tests also read the files back with).
# Runs apt-get through sudo unless it already runs as root.
# Also groff to check the manual pages, dpkg-dev and lintian to make and check
# the Debian packages, and the 64-bit mingw-w64 toolchain for the player's
# library for 64-bit Windows.
set -e
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev googletest \
  libbenchmark-dev libpixman-1-dev libxmp-dev libopenmpt-dev libsndfile1-dev \
  g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  groff-base dpkg-dev lintian \
  clang libclang-rt-14-dev xvfb imagemagick xdotool \
  emscripten node-acorn chromium python3 >/dev/null
