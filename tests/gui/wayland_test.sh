#!/bin/sh
# wayland_test.sh TOVRANE TST_WAYLAND FAKE_TOOLS_DIR: starts weston's headless
# compositor, then on it, as in a Wayland session (no DISPLAY, no QT_QPA_PLATFORM):
# the real program opening two files until both are converted and the report box
# is up, ended by SIGTERM; then the in-process tests of tst_wayland. Neither may
# write one qt.qpa line.
set -u
tovrane=$1 inproc=$2 fakes=$3
command -v weston >/dev/null || { echo "FAIL: weston is not installed"; exit 1; }
work=$(mktemp -d)
compositor=""
program=""
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null
  [ -z "$compositor" ] || kill "$compositor" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=tovrane-test
weston --backend=headless-backend.so --socket=$socket --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
compositor=$!
tries=0
until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] && kill -0 $compositor 2>/dev/null || { echo "FAIL: weston did not start"; cat "$work/weston.log"; exit 1; }
  sleep 0.1
done
session() { env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland "$@"; }

# The real program: Open With two files, the fake tools in its AppDir.
sh "$fakes/setup.sh" "$work/app"
cp "$tovrane" "$work/app/Tovrane"
mkdir "$work/in"
sh "$fakes/fake-pmp.sh" "$work/in/a.pmp" "$work/in/b c.pmp"
FAKE_LOG="$work/calls.log" session "$work/app/Tovrane" "$work/in/a.pmp" "$work/in/b c.pmp" \
  >"$work/stdout" 2>"$work/stderr" &
program=$!
tries=0
until [ -s "$work/in/a.mp4" ] && [ -s "$work/in/b c.mp4" ]; do
  tries=$((tries + 1))
  if [ $tries -ge 300 ] || ! kill -0 $program 2>/dev/null; then fail "the files were not converted"; break; fi
  sleep 0.1
done
sleep 1  # the report box shows
kill -0 $program 2>/dev/null || fail "Tovrane ended before it was told to"
kill -TERM $program 2>/dev/null
wait $program
status=$?
program=""
[ $status -eq 0 ] || [ $status -eq 143 ] || fail "Tovrane exits $status after SIGTERM"
if grep -q 'qt\.qpa' "$work/stderr"; then fail "Tovrane wrote qt.qpa lines:"; cat "$work/stderr"; fi

# The windows in-process.
session "$inproc" >"$work/inproc.log" 2>&1 || { fail "tst_wayland failed"; cat "$work/inproc.log"; }
if grep -q 'qt\.qpa' "$work/inproc.log"; then fail "tst_wayland wrote qt.qpa lines:"; cat "$work/inproc.log"; fi
[ $failed -eq 0 ] && echo "wayland: ok"
exit $failed
