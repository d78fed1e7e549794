#!/bin/sh
# The cost of tovrane-verify against the whole conversion, on the 10-minute
# two-stream AAC file (bench.pmp) and the ten-stream file (short-aac10.pmp):
# goal at most 10 % of the conversion's time, and at most 64 MB of memory
# (peak resident size, /usr/bin/time -v). The check reads up to four
# stretches of the source at once, one for each free CPU; its CPU time is
# printed beside its wall time. The other benchmark files, their MP3 kept,
# are checked too.
#
#   verify.sh BUILD_DIR
set -eu

. "$(dirname "$0")/setup.sh"
bin=$build/bin

work_folder verify
missed=""
for name in bench short-aac10; do
  ln -s "../$name.pmp" "$name.pmp"
  case $name in bench) streams=2 ;; *) streams=10 ;; esac
  adds=""
  for n in $(seq 0 $((streams - 1))); do adds="$adds -add $name.pmp.$n.aac"; done
  # The conversion as the engine runs it (its header says 30000/1001).
  cat >"convert-$name.sh" <<SCRIPT
set -e
'$bin/Quorvil' $name.pmp >/dev/null
'$bin/MP4Box' -fps 29.970 -add $name.pmp.264 $adds $name.mux.mp4 >/dev/null 2>&1
mv $name.mux.mp4 $name.mp4
rm -f $name.pmp.264 $name.pmp.*.aac
SCRIPT
  sh "convert-$name.sh"
  "$bin/tovrane-verify" "$name.pmp" "$name.mp4" || { echo "verify: $name.mp4 differs from its source"; exit 1; }
  hyperfine --style basic --warmup 1 --runs 5 --export-csv "$work/$name.csv" \
    -n convert "sh convert-$name.sh" \
    -n verify "'$bin/tovrane-verify' $name.pmp $name.mp4" >/dev/null
  /usr/bin/time -v "$bin/tovrane-verify" "$name.pmp" "$name.mp4" 2>"$work/$name.time"
  peak=$(awk -F: '/Maximum resident set size/ { print $2 + 0 }' "$work/$name.time")
  # CSV columns: command,mean,stddev,median,user,system,...; medians.
  awk -F, -v name="$name" -v peak="$peak" '
    $1 == "convert" { c = $4 } $1 == "verify" { v = $4; cpu = $5 + $6 }
    END {
      printf "%s: conversion %.3f s, check %.3f s (%.1f %% of it, goal <= 10 %%; CPU time %.3f s), conversion with the check %.3f s; peak memory %.1f MB (goal <= 64 MB)\n",
        name, c, v, 100 * v / c, cpu, c + v, peak / 1024
      if (v > 0.10 * c || peak > 64 * 1024) exit 1
    }' "$work/$name.csv" || missed="$missed $name"
done
# The other benchmark files pass the check too, their MP3 kept.
for name in bench-mp3 bench-mp3-one short-mp3; do
  ln -s "../$name.pmp" "$name.pmp"
  "$bin/Quorvil" "$name.pmp" >/dev/null
  adds=""
  for n in 0 1; do [ ! -s "$name.pmp.$n.mp3" ] || adds="$adds -add $name.pmp.$n.mp3"; done
  "$bin/MP4Box" -fps 29.970 -add "$name.pmp.264" $adds "$name.mp4" >/dev/null 2>&1
  rm -f "$name.pmp".*
  "$bin/tovrane-verify" "$name.pmp" "$name.mp4" || missed="$missed $name"
done
[ -z "$missed" ] || { echo "goal missed:$missed"; exit 1; }
echo "goal met"
