#!/bin/sh
# Times the window against tovrane-cli on one batch of four 10-minute PMP
# files with one MP3 stream each. The window is Tovrane on a virtual X server
# of its own (xvfb-run) with its default number of jobs, given the files on
# its command line (as Open With does, the same as a drop); a run lasts until
# its report box is up, found by polling the server's window tree (xwininfo)
# every 0.1 s for a window titled "Information" or "Error", and the program is
# then ended. Against it tovrane-cli with its default and with --jobs 1. The
# three take turns, three rounds; the best run of each counts.
# Goals: the window at most 1.25 x tovrane-cli; tovrane-cli at most 0.6 x
# --jobs 1 on 4 or more CPUs, 0.75 x on 2 or 3 (none on one).
#
#   window.sh BUILD_DIR
set -eu

# The whole benchmark on a display of its own.
if [ -z "${TOVRANE_BENCH_X:-}" ]; then
  exec env TOVRANE_BENCH_X=1 xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" sh "$0" "$@"
fi

. "$(dirname "$0")/setup.sh"
bin=$build/bin

work=$media/window
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
# Copies, not links: one file named four times would be converted once.
for n in 1 2 3 4; do cp "$media/bench-mp3-one.pmp" "$work/clip$n.pmp"; done
cd "$work"
files="clip1.pmp clip2.pmp clip3.pmp clip4.pmp"

# One window run. No session bus: the end of the batch is not announced to a desktop.
cat >window-run.sh <<SCRIPT
set -e
env -u TOVRANE_JOBS -u DBUS_SESSION_BUS_ADDRESS '$bin/Tovrane' $files 2>>tovrane.log &
program=\$!
tries=0
until xwininfo -root -tree | grep -Eq '"(Information|Error)": \('; do
  tries=\$((tries + 1))
  if ! kill -0 \$program 2>/dev/null || [ \$tries -gt 6000 ]; then
    kill \$program 2>/dev/null || true
    echo "window: no report box" >&2; cat tovrane.log >&2
    exit 1
  fi
  sleep 0.1
done
box=\$(xwininfo -root -tree | grep -Eo '"(Information|Error)": \(' | head -n 1)
kill \$program
wait \$program || true
[ "\$box" = '"Information": (' ] || { echo "window: the report is an error" >&2; exit 1; }
for n in 1 2 3 4; do [ -s clip\$n.mp4 ] || { echo "window: clip\$n.mp4 is missing" >&2; exit 1; }; done
SCRIPT

check() {
  for n in 1 2 3 4; do
    [ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "clip$n.mp4" | tr '\n' ' ')" = "h264 aac " ] ||
      { echo "window: after $1, clip$n.mp4 does not hold the video and the AAC track"; exit 1; }
  done
  leftover=$(ls clip?.pmp.* 2>/dev/null || true)
  [ -z "$leftover" ] || { echo "window: after $1, work files are left:" $leftover; exit 1; }
}

# timed NAME WHAT COMMAND: one run of COMMAND, its outputs checked. Taking
# turns, a change in the machine's load falls on each of the three alike.
results=$work/times.csv
: >"$results"
timed() {
  hyperfine --style basic --runs 1 --prepare 'rm -f clip1.mp4 clip2.mp4 clip3.mp4 clip4.mp4' \
    --export-csv "$work/run.csv" -n "$1" "$3"
  tail -n +2 "$work/run.csv" >>"$results"
  check "$2"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
for round in 1 2 3; do
  echo "round $round (load $(cut -d' ' -f1 /proc/loadavg))"
  timed window "the window" "sh window-run.sh"
  timed cli "tovrane-cli" "'$bin/tovrane-cli' $files 2>/dev/null"
  timed one-job "tovrane-cli --jobs 1" "'$bin/tovrane-cli' --jobs 1 $files 2>/dev/null"
done
load_after=$(cut -d' ' -f1 /proc/loadavg)

# CSV columns: command,mean,stddev,median,user,system,min,max; the best run
# of each, as a shared machine's load only ever adds time.
awk -F, -v cpus="$(nproc)" -v load="$load_before before, $load_after after" '
  { if (!($1 in best) || $7 < best[$1]) best[$1] = $7 }
  END {
    w = best["window"]; c = best["cli"]; o = best["one-job"]
    goal = cpus >= 4 ? 0.6 : 0.75
    printf "best of 3 on %d CPUs (load %s): window %.2f s, tovrane-cli %.2f s, --jobs 1 %.2f s\n", cpus, load, w, c, o
    printf "window / tovrane-cli %.3f (goal <= 1.25)\n", w / c
    missed = w / c > 1.25
    if (cpus >= 2) {
      printf "tovrane-cli / --jobs 1 %.3f (goal <= %.2f)\n", c / o, goal
      missed = missed || c / o > goal
    } else {
      printf "tovrane-cli / --jobs 1 %.3f (no goal on one CPU)\n", c / o
    }
    if (missed) { print "goal missed"; exit 1 }
    print "goal met"
  }' "$results"
