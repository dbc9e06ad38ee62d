#!/bin/sh
# Installs what the Wine smoke test of quintavell.exe needs on Debian 12:
# Wine with its 32-bit half (i386 multiarch) and its 64-bit half, for the
# player's 64-bit Windows build, the i386 GL libraries that its
# DirectDraw renders through, an X server without a screen, and the tools that
# take screenshots and press keys.
set -e
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo dpkg --add-architecture i386
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
  wine wine32:i386 wine64 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 \
  xvfb x11-utils xdotool imagemagick >/dev/null
