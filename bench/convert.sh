#!/bin/sh
# Times tovrane-cli converting the benchmark PMP (AAC, 2 streams) against
# (a) ffmpeg, which can only get that video into MP4 by encoding it again,
# and (b) the same tools run back to back by hand (warm cache).
# Goals: at most 1/20 of (a), at most 1.05 x (b).
#
#   convert.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
bin=$build/bin

# A folder of its own with a link to the media: every output lands beside it.
work_folder convert
ln -s ../bench.pmp bench.pmp

# (b): what tovrane-cli runs for this file (its header says 30000/1001), the check too,
# including its cleanup.
cat >by-hand.sh <<SCRIPT
set -e
'$bin/Quorvil' bench.pmp >/dev/null
'$bin/MP4Box' -fps 29.970 -add bench.pmp.264 -add bench.pmp.0.aac -add bench.pmp.1.aac bench.pmp.mux.mp4 >/dev/null 2>&1
'$bin/tovrane-verify' bench.pmp bench.pmp.mux.mp4
mv bench.pmp.mux.mp4 bench.mp4
rm -f bench.pmp.264 bench.pmp.0.aac bench.pmp.1.aac
SCRIPT

results=$work/times.csv
hyperfine --style basic --warmup 1 --runs 10 --prepare 'rm -f bench.mp4' --export-csv "$results" \
  -n tovrane-cli "'$bin/tovrane-cli' bench.pmp 2>/dev/null" \
  -n by-hand "sh by-hand.sh"
[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 bench.mp4 | tr '\n' ' ')" = "video audio audio " ] ||
  { echo "convert: bench.mp4 does not hold the video and two audio tracks"; exit 1; }

ffmpeg_results=$work/ffmpeg.csv
hyperfine --style basic --runs 1 --prepare 'rm -f out.mp4' --export-csv "$ffmpeg_results" \
  -n ffmpeg "ffmpeg -nostdin -loglevel error -i bench.pmp -map 0:v -map 0:a -c:a copy -c:v libx264 out.mp4"

# CSV columns: command,mean,stddev,median,user,system,min,max; medians,
# as a shared machine's load spikes move means most.
cat "$results" "$ffmpeg_results" | awk -F, '
  $1 == "tovrane-cli" { t = $4 } $1 == "by-hand" { b = $4 } $1 == "ffmpeg" { f = $4 }
  END {
    printf "median: tovrane-cli %.3f s, by hand %.3f s, ratio %.3f (goal <= 1.05)\n", t, b, t / b
    printf "ffmpeg %.3f s, tovrane-cli takes 1/%.1f of it (goal >= 20)\n", f, f / t
    if (t / b > 1.05 || f / t < 20) { print "goal missed"; exit 1 }
    print "goal met"
  }'
