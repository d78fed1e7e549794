#!/bin/sh
# Times tovrane-cli converting the 10-minute one-stream MP3 file with the
# encoder's segments side by side (the default) and with one encode
# (TOVRANE_ENCODER_THREADS=1), and a batch of eight such files both ways;
# best of three for the one file, of two for the batch. Goals: one file at
# most 0.4 x on 4 CPUs or more; the batch, whose files share the CPUs
# already, at most 1.05 x.
#
#   encoder-threads.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
cli=$build/bin/tovrane-cli

work_folder encoder-threads
files=""
for n in 1 2 3 4 5 6 7 8; do
  # Copies: links to one file would be one file to the batch.
  cp ../bench-mp3-one.pmp file$n.pmp
  files="$files file$n.pmp"
done

one=$work/one.csv
batch=$work/batch.csv
hyperfine --style basic --runs 3 --prepare 'rm -f file1.mp4' --export-csv "$one" \
  -n segments "'$cli' file1.pmp 2>/dev/null" \
  -n one-encode "TOVRANE_ENCODER_THREADS=1 '$cli' file1.pmp 2>/dev/null"
[ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 file1.mp4 | tr '\n' ' ')" = "h264 aac " ] ||
  { echo "encoder-threads: file1.mp4 does not hold the video and the AAC track"; exit 1; }
hyperfine --style basic --runs 2 --prepare 'rm -f file?.mp4' --export-csv "$batch" \
  -n segments "'$cli'$files 2>/dev/null" \
  -n one-encode "TOVRANE_ENCODER_THREADS=1 '$cli'$files 2>/dev/null"

# CSV columns: command,mean,stddev,median,user,system,min,max; the best run
# of each, as a shared machine's load only ever adds time.
awk -F, -v cpus="$(nproc)" '
  FILENAME ~ /one.csv$/ && $1 == "segments" { s1 = $7 } FILENAME ~ /one.csv$/ && $1 == "one-encode" { o1 = $7 }
  FILENAME ~ /batch.csv$/ && $1 == "segments" { s8 = $7 } FILENAME ~ /batch.csv$/ && $1 == "one-encode" { o8 = $7 }
  END {
    printf "on %d CPUs: one file %.2f s against %.2f s, ratio %.3f (goal <= 0.4 on 4 CPUs or more)\n", cpus, s1, o1, s1 / o1
    printf "batch of 8: %.2f s against %.2f s, ratio %.3f (goal <= 1.05)\n", s8, o8, s8 / o8
    missed = (cpus >= 4 && s1 / o1 > 0.4) || s8 / o8 > 1.05
    if (missed) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$one" "$batch"
