#!/bin/sh
# Starts Tovrane from the build folder given (default build/). Without a
# display, converts a 10-second sample with tovrane-cli instead and prints the
# MP4's absolute path as the last line.
set -eu
build=$(cd "${1:-build}" && pwd)
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$build/bin/Tovrane"
fi

here=$(cd "$(dirname "$0")" && pwd)
sample=$build/sample
echo "No graphical display (DISPLAY and WAYLAND_DISPLAY are not set):"
echo "converting a sample PMP with tovrane-cli instead."
if [ ! -s "$sample/sample.pmp" ]; then
  # H.264 with B-frames and two AAC streams, made like the test media.
  media=$(mktemp -d "$build/sample-media.XXXXXX")
  trap 'rm -rf "$media"' EXIT
  PMP_MAKE=$build/bin/pmp-make sh "$here/../tests/support/make-media.sh" "$media" 10
  mkdir -p "$sample"
  mv "$media/aac2.pmp" "$sample/sample.pmp"
fi
"$build/bin/tovrane-cli" "$sample/sample.pmp"
echo
echo "To open the window, run 'make run' (or $build/bin/Tovrane) on a desktop."
echo "The converted sample:"
echo "$sample/sample.mp4"
