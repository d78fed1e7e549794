#!/bin/sh
# `make run` without a display: scripts/run.sh converts a sample and prints
# the MP4's path last; the MP4 holds the sample's video frames and both audio
# streams.
#   run_sample_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
. "$(dirname "$0")/scratch.sh"
work=$scratch

# A build folder of its own for the sample, with the programs of the real one.
ln -s "$build/bin" "$work/bin"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM sh "$source/scripts/run.sh" "$work" \
  >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err" >&2; fail "run.sh exited $?"; }
mp4=$(tail -n 1 "$work/out")
case "$mp4" in /*) ;; *) fail "last line is not an absolute path: $mp4" ;; esac
[ -s "$mp4" ] || fail "no MP4 at $mp4"
grep -q 'make run' "$work/out" || fail "no word on starting the window"
[ -z "$(ls "$work/sample" | grep -v '^sample\.\(pmp\|mp4\)$')" ] || fail "left over: $(ls "$work/sample")"
[ -z "$(ls -d "$work"/sample-media.* 2>/dev/null)" ] || fail "media folder left over"

streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$mp4" | tr '\n' ' ')
[ "$streams" = "h264 aac aac " ] || fail "streams: $streams"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$mp4")
awk -v d="$duration" 'BEGIN { exit !(d > 9.9 && d < 10.2) }' || fail "duration $duration"

# The very frames of the sample, in display order.
"$build/bin/Quorvil" "$work/sample/sample.pmp" >/dev/null
frames() { ffmpeg -nostdin -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}'; }
frames "$work/sample/sample.pmp.264" >"$work/source.md5"
frames "$mp4" >"$work/mp4.md5"
[ "$(wc -l <"$work/source.md5")" -ge 290 ] || fail "the sample has too few frames"
cmp -s "$work/source.md5" "$work/mp4.md5" || fail "the MP4's frames differ from the sample's"
echo "run sample: ok"
