#!/bin/sh
# Times tovrane-cli --bitrate copy on the 10-minute two-stream MP3 file,
# whose MP3 goes into the MP4 as it is, against the same video with two AAC
# streams, medians of five; and, for comparison, the MP3 file with its
# streams encoded again as AAC (the default bit rate), one run.
# Goal: the MP3 kept as it is at most 1.5 x the AAC file.
#
#   keep-mp3.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
bin=$build/bin

work_folder keep-mp3
ln -s ../bench-mp3.pmp mp3.pmp
ln -s ../bench.pmp aac.pmp

# The tracks of an MP4, e.g. "h264 mp3 mp3 ".
tracks() { ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | tr '\n' ' '; }

results=$work/times.csv
hyperfine --style basic --warmup 1 --runs 5 --prepare 'rm -f mp3.mp4' --prepare 'rm -f aac.mp4' \
  --export-csv "$results" \
  -n copy "'$bin/tovrane-cli' --bitrate copy mp3.pmp 2>/dev/null" \
  -n aac "'$bin/tovrane-cli' aac.pmp 2>/dev/null"
[ "$(tracks mp3.mp4)" = "h264 mp3 mp3 " ] || { echo "keep-mp3: mp3.mp4 holds $(tracks mp3.mp4)"; exit 1; }
[ "$(tracks aac.mp4)" = "h264 aac aac " ] || { echo "keep-mp3: aac.mp4 holds $(tracks aac.mp4)"; exit 1; }

recode_results=$work/recode.csv
hyperfine --style basic --runs 1 --prepare 'rm -f mp3.mp4' --export-csv "$recode_results" \
  -n recode "'$bin/tovrane-cli' mp3.pmp 2>/dev/null"
[ "$(tracks mp3.mp4)" = "h264 aac aac " ] || { echo "keep-mp3: the encoded mp3.mp4 holds $(tracks mp3.mp4)"; exit 1; }

# CSV columns: command,mean,stddev,median,user,system,min,max; medians,
# as a shared machine's load spikes move means most.
cat "$results" "$recode_results" | awk -F, -v cpus="$(nproc)" '
  $1 == "copy" { c = $4 } $1 == "aac" { a = $4 } $1 == "recode" { r = $4 }
  END {
    printf "median on %d CPUs: MP3 kept %.3f s, AAC file %.3f s, ratio %.2f (goal <= 1.5)\n", cpus, c, a, c / a
    printf "the MP3 encoded again as AAC: %.2f s, %.1f x the MP3 kept\n", r, r / c
    if (c / a > 1.5) { print "goal missed"; exit 1 }
    print "goal met"
  }'
