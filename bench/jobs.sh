#!/bin/sh
# Times tovrane-cli converting four 2-minute PMP files with MP3 audio (the AAC
# encoder keeps one core busy per file) with one job and with two, best of
# three runs each. Goal: two jobs take at most 0.65 x the time of one.
#
#   jobs.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
cli=$build/bin/tovrane-cli

work_folder jobs
for n in 1 2 3 4; do cp "$media/short-mp3.pmp" clip$n.pmp; done

results=$work/times.csv
hyperfine --style basic --warmup 1 --runs 3 --prepare 'rm -f clip1.mp4 clip2.mp4 clip3.mp4 clip4.mp4' \
  --export-csv "$results" \
  -n one-job "'$cli' --jobs 1 clip1.pmp clip2.pmp clip3.pmp clip4.pmp 2>/dev/null" \
  -n two-jobs "'$cli' --jobs 2 clip1.pmp clip2.pmp clip3.pmp clip4.pmp 2>/dev/null"
for n in 1 2 3 4; do
  [ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "clip$n.mp4" | tr '\n' ' ')" = "h264 aac " ] ||
    { echo "jobs: clip$n.mp4 does not hold the video and the AAC track"; exit 1; }
done

# CSV columns: command,mean,stddev,median,user,system,min,max; the best run
# of each, as a shared machine's load only ever adds time.
awk -F, '
  $1 == "one-job" { one = $7 } $1 == "two-jobs" { two = $7 }
  END {
    printf "best of 3: one job %.3f s, two jobs %.3f s, ratio %.3f (goal <= 0.65)\n", one, two, two / one
    if (two / one > 0.65) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
