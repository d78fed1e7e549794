#!/bin/sh
# Times tovrane-cli converting the 10-minute two-stream MP3 file, whose two
# streams are decoded and encoded side by side, against the same tools run
# by hand one after another (Quorvil, lame and the encoder for each stream,
# then MP4Box), medians of three. Goal: at most 0.6 x the tools one after
# another (about 0.53 is the best two CPUs allow).
#
#   mp3-streams.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
bin=$build/bin

work_folder mp3-streams
ln -s ../bench-mp3.pmp bench.pmp

cat >by-hand.sh <<SCRIPT
set -e
'$bin/Quorvil' bench.pmp >/dev/null
for n in 0 1; do
  '$bin/lame' --quiet --decode bench.pmp.\$n.mp3 bench.pmp.\$n.wav
  '$bin/neroAacEnc_SSE2' -br 128000 -if bench.pmp.\$n.wav -of bench.pmp.\$n.m4a
done
'$bin/MP4Box' -fps 29.970 -add bench.pmp.264 -add bench.pmp.0.m4a -add bench.pmp.1.m4a bench.pmp.mux.mp4
'$bin/tovrane-verify' --audio-encoded bench.pmp bench.pmp.mux.mp4
mv bench.pmp.mux.mp4 bench.mp4
rm -f bench.pmp.264 bench.pmp.?.mp3 bench.pmp.?.wav bench.pmp.?.m4a
SCRIPT

results=$work/times.csv
hyperfine --style basic --runs 3 --prepare 'rm -f bench.mp4' --export-csv "$results" \
  -n tovrane-cli "'$bin/tovrane-cli' bench.pmp 2>/dev/null" \
  -n by-hand "sh by-hand.sh"
[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 bench.mp4 | tr '\n' ' ')" = "video audio audio " ] ||
  { echo "mp3-streams: bench.mp4 does not hold the video and two audio tracks"; exit 1; }

# CSV columns: command,mean,stddev,median,user,system,min,max.
awk -F, -v cpus="$(nproc)" '
  $1 == "tovrane-cli" { t = $4 } $1 == "by-hand" { b = $4 }
  END {
    printf "median of 3 on %d CPUs: tovrane-cli %.2f s, one after another %.2f s, ratio %.3f (goal <= 0.6)\n", cpus, t, b, t / b
    if (t / b > 0.6) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
