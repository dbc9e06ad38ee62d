#!/bin/sh
# The manual pages under docs/ format without a warning, and the page of a
# program that has --help names every long option the help names.
#
#   tests/package/man_pages_test.sh SOURCE_DIR [PROGRAM...]
#
# Each PROGRAM (a path) is checked against docs/NAME.1 when that page exists.
# Exits with 77 (skipped) where groff is not installed.
set -eu
source_dir=$1
shift
command -v groff >/dev/null || { echo "man pages: no groff"; exit 77; }
fail() { echo "man pages: $*" >&2; exit 1; }

for page in "$source_dir"/docs/*.1; do
  warnings=$(groff -ww -z -man "$page" 2>&1) || fail "$page: groff failed"
  [ -z "$warnings" ] || fail "$page: $warnings"
  echo "man pages: $(basename "$page") formats without a warning"
done
for program in "$@"; do
  page=$source_dir/docs/$(basename "$program").1
  [ -f "$page" ] || { echo "man pages: no page for $(basename "$program") yet"; continue; }
  text=$(groff -man -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null)
  for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    printf '%s\n' "$text" | grep -q -- "$option" || fail "$page does not name $option, which --help names"
  done
  echo "man pages: $(basename "$page") names every option of --help"
done
