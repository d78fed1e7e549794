#!/bin/sh
# with_window_manager.sh PROGRAM [ARG...]: runs PROGRAM under openbox on the X server of
# DISPLAY. The window manager is up once it has named itself on the root window; it is
# ended after the program, whose exit status this script gives.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$manager" 2>/dev/null; then
    echo "with_window_manager.sh: openbox did not start" >&2
    kill "$manager" 2>/dev/null
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
