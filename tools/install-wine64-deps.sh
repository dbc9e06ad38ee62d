#!/bin/sh
# Installs the 64-bit half of Wine on Debian 12, which runs the player's
# 64-bit Windows build (cmake/mingw-x86_64.cmake). CI installs it after the
# tests of the 32-bit program, whose Wine prefixes stay 32-bit without it.
# Runs apt-get through sudo unless it already runs as root.
set -e
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wine wine64 >/dev/null
