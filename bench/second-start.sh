#!/bin/sh
# Times a second start of Tovrane with two paths while the first one converts a
# batch: the second hands its paths over the session bus and exits. The first
# Tovrane runs on a virtual X server and a private session bus of their own,
# converting one 10-minute PMP file with one MP3 stream; once its progress
# window is up, the second start (two other copies of that file) is timed ten
# times (hyperfine; the paths join the batch the first time and are known
# after). Then the batch must hold all three: their MP4s appear.
# Goal: every second start exits within 1 s, with status 0.
#
#   second-start.sh BUILD_DIR
set -eu

# The whole benchmark on a display and a session bus of its own.
if [ -z "${TOVRANE_BENCH_X:-}" ]; then
  exec env TOVRANE_BENCH_X=1 dbus-run-session -- xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" sh "$0" "$@"
fi

. "$(dirname "$0")/setup.sh"
bin=$build/bin
work_folder second-start
for n in 1 2 3; do cp "$media/bench-mp3-one.pmp" "clip$n.pmp"; done

"$bin/Tovrane" clip1.pmp 2>>tovrane.log &
first=$!
trap 'kill $first 2>/dev/null || true; rm -rf "$work"' EXIT
tries=0
until xwininfo -root -tree | grep -q '"正在转换 - Tovrane"'; do
  tries=$((tries + 1))
  [ $tries -le 600 ] || { echo "second-start: no progress window" >&2; cat tovrane.log >&2; exit 1; }
  sleep 0.1
done

hyperfine --style basic --runs 10 --export-csv times.csv -n "second start" "'$bin/Tovrane' clip2.pmp clip3.pmp"

tries=0
until [ -s clip1.mp4 ] && [ -s clip2.mp4 ] && [ -s clip3.mp4 ]; do
  tries=$((tries + 1))
  kill -0 $first 2>/dev/null && [ $tries -le 6000 ] || { echo "second-start: the batch did not convert all three" >&2; exit 1; }
  sleep 0.1
done

# CSV columns: command,mean,stddev,median,user,system,min,max.
awk -F, 'NR == 2 {
    printf "second start during a batch: mean %.3f s, max %.3f s (goal < 1 s)\n", $2, $8
    if ($8 >= 1) { print "goal missed"; exit 1 }
    print "goal met"
  }' times.csv
