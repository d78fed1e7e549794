#!/bin/sh
# Times MP4Box importing the 10-minute benchmark stream into a new MP4
# against ffmpeg's stream copy of the same stream (the same work, though
# ffmpeg gets the display times of B-frames wrong). Goal: at most 1.5 x
# ffmpeg's time.
#
#   mp4box.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
mp4box=$build/bin/MP4Box
results=$media/mp4box-times.csv
cd "$media"

hyperfine --style basic --warmup 1 --runs 5 --export-csv "$results" \
  --prepare 'rm -f bench.mp4box.mp4 bench.ffmpeg.mp4; sync' \
  -n mp4box "'$mp4box' -fps 29.970 -add bench.264 bench.mp4box.mp4" \
  -n ffmpeg "ffmpeg -nostdin -loglevel error -y -framerate 30000/1001 -i bench.264 -c copy bench.ffmpeg.mp4"
rm -f bench.mp4box.mp4 bench.ffmpeg.mp4

# CSV columns: command,mean,stddev,median,user,system,min,max
awk -F, '
  $1 == "mp4box" { m = $2 } $1 == "ffmpeg" { f = $2 }
  END {
    ratio = m / f
    printf "MP4Box %.3f s, ffmpeg -c copy %.3f s, ratio %.2f (goal <= 1.50)\n", m, f, ratio
    if (ratio > 1.5) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
