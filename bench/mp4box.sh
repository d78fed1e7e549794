#!/bin/sh
# Times MP4Box importing the 10-minute benchmark stream into a new MP4 (moov
# first) against ffmpeg's stream copy of the same stream without faststart
# (the same work, though ffmpeg gets the display times of B-frames wrong;
# ffmpeg with faststart for reference), and measures MP4Box's peak memory:
# building the 10-minute file (video and both audio streams) in one run, the
# same with its two MP3 streams instead, and importing 20 times its audio.
# Goals: at most 1.3 x ffmpeg's time, at most 64 MB each.
#
#   mp4box.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
mp4box=$build/bin/MP4Box
results=$media/mp4box-times.csv
cd "$media"
trap 'rm -f bench.mp4box.mp4 bench.ffmpeg.mp4 bench.faststart.mp4 bench.mp3.mp4 bench.20x.mp4' EXIT

hyperfine --style basic --warmup 1 --runs 10 --export-csv "$results" \
  --prepare 'rm -f bench.mp4box.mp4 bench.ffmpeg.mp4 bench.faststart.mp4; sync' \
  -n mp4box "'$mp4box' -fps 29.970 -add bench.264 bench.mp4box.mp4" \
  -n ffmpeg "ffmpeg -nostdin -loglevel error -y -framerate 30000/1001 -i bench.264 -c copy bench.ffmpeg.mp4" \
  -n ffmpeg-faststart "ffmpeg -nostdin -loglevel error -y -framerate 30000/1001 -i bench.264 -c copy -movflags +faststart bench.faststart.mp4"

# The box after ftyp must be moov.
second_box() {
  ftyp=$(od -An -tu1 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  dd if="$1" bs=1 skip=$((ftyp + 4)) count=4 status=none
}

# Peak resident memory in KB of MP4Box with the arguments given.
peak_kb() {
  /usr/bin/time -f %M -o "$media/mp4box-rss.txt" "$mp4box" "$@" >/dev/null
  cat "$media/mp4box-rss.txt"
}
rm -f bench.mp4box.mp4 bench.mp3.mp4 bench.20x.mp4
file_kb=$(peak_kb -fps 29.970 -add bench.264 -add bench.0.aac -add bench.1.aac bench.mp4box.mp4)
mp3_kb=$(peak_kb -fps 29.970 -add bench.264 -add bench.0.mp3 -add bench.1.mp3 bench.mp3.mp4)
audio_kb=$(peak_kb -fps 29.970 -add bench.20x.aac bench.20x.mp4)
first=$(second_box bench.mp4box.mp4)
first_mp3=$(second_box bench.mp3.mp4)
first_20x=$(second_box bench.20x.mp4)

# CSV columns: command,mean,stddev,median,user,system,min,max; medians,
# as a shared machine's load spikes move means most.
awk -F, -v file_kb="$file_kb" -v mp3_kb="$mp3_kb" -v audio_kb="$audio_kb" -v first="$first" \
  -v first_mp3="$first_mp3" -v first_20x="$first_20x" '
  $1 == "mp4box" { m = $4 } $1 == "ffmpeg" { f = $4 } $1 == "ffmpeg-faststart" { s = $4 }
  END {
    ratio = m / f; file_mb = file_kb / 1024; mp3_mb = mp3_kb / 1024; audio_mb = audio_kb / 1024
    printf "median: MP4Box (moov first) %.3f s, ffmpeg -c copy %.3f s, ratio %.2f (goal <= 1.30)\n", m, f, ratio
    printf "ffmpeg -c copy -movflags +faststart (for reference) %.3f s, %.2f x ffmpeg -c copy\n", s, s / f
    printf "peak RSS: 10-minute file %.1f MB, with MP3 %.1f MB, 20 x its audio %.1f MB (goal <= 64 each)\n",
      file_mb, mp3_mb, audio_mb
    printf "box after ftyp: %s (10-minute file), %s (with MP3), %s (20 x audio)\n", first, first_mp3, first_20x
    if (ratio > 1.3 || file_mb > 64 || mp3_mb > 64 || audio_mb > 64 ||
        first != "moov" || first_mp3 != "moov" || first_20x != "moov") {
      print "goal missed"; exit 1
    }
    print "goal met"
  }' "$results"
