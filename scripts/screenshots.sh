#!/bin/sh
# screenshots.sh BUILD_DIR: starts Tovrane on a virtual X server with slow fake tools,
# drops three files onto it, two converted at a time, and writes PNGs of the main window,
# the progress window's queue during the conversion, the same window paused, and the
# report box into docs/, and the main window in English.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
drop="$build/tests/gui/xdnd-drop"
for file in "$build/bin/Tovrane" "$drop"; do
  [ -x "$file" ] || { echo "screenshots: $file is not built" >&2; exit 1; }
done

if [ -z "${TOVRANE_SCREENSHOTS_X:-}" ]; then
  exec env TOVRANE_SCREENSHOTS_X=1 xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" sh "$0" "$build"
fi

work=$(mktemp -d)
program=""
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# AppDir: a copy of the program (it looks for its tools beside its real file) and fake tools.
sh "$root/tests/fake-tools/setup.sh" "$work/app"
cp "$build/bin/Tovrane" "$work/app/Tovrane"
mkdir "$work/videos"
sh "$root/tests/fake-tools/fake-pmp.sh" "$work/videos/旅行日记.pmp" "$work/videos/第二集.pmp" "$work/videos/第三集.pmp"

# A plain desktop colour behind the windows.
convert -size 800x600 xc:'#4a6f8f' "$work/desktop.png"
display -window root "$work/desktop.png" 2>/dev/null || true

export FAKE_LOG="$work/calls.log" FAKE_QUORVIL_SLEEP=2 TOVRANE_JOBS=2
# The first items of each group, and the user's own kept choices left alone.
export XDG_CONFIG_HOME="$work/config"
# own COMMAND...: runs it with the program's own texts, whatever this desktop's language.
own() { env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$@"; }

# shot NAME TITLE...: the windows with these titles, with a margin of desktop around them.
shot() {
  name=$1; shift
  boxes=""
  for title in "$@"; do boxes="$boxes $("$drop" geometry "$title")"; done
  sleep 0.5  # let the windows paint
  rect=$(echo "$boxes" | tr ' x+' '\n  ' | awk 'NF == 4 {
      if (n++ == 0 || $3 < x0) x0 = $3; if (n == 1 || $4 < y0) y0 = $4
      if ($3 + $1 > x1) x1 = $3 + $1; if ($4 + $2 > y1) y1 = $4 + $2
    } END { m = 12; printf "%dx%d+%d+%d", x1 - x0 + 2 * m, y1 - y0 + 2 * m, x0 - m, y0 - m }')
  import -window root -crop "$rect" +repage "$root/docs/$name.png"
  echo "docs/$name.png ($rect)"
}

# The main window of an English desktop, before anything else has been on screen.
env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 "$work/app/Tovrane" 2>"$work/stderr.log" &
program=$!
shot main-window-en Tovrane
kill "$program"
wait "$program" || true
program=""

own "$work/app/Tovrane" 2>>"$work/stderr.log" &
program=$!
shot main-window Tovrane
"$drop" drop Tovrane "file://$work/videos/旅行日记.pmp" "file://$work/videos/第二集.pmp" \
  "file://$work/videos/第三集.pmp"
# Two files are being split (the fake splitter sleeps), the third waits.
tries=0
until [ "$(cat "$work/calls.log" 2>/dev/null | grep -c '^Quorvil')" -ge 2 ]; do
  tries=$((tries + 1)); [ $tries -lt 200 ] || { echo "screenshots: the batch did not get on" >&2; exit 1; }
  sleep 0.1
done
shot progress-window Tovrane "正在转换 - Tovrane"
# "暂停" is the middle one of the three buttons at the window's bottom right.
click_pause() {
  set -- $("$drop" geometry "正在转换 - Tovrane" | tr 'x+' '  ')
  xdotool mousemove $(($3 + $1 - 16 - 80 - 10 - 40)) $(($4 + $2 - 20 - 12)) click 1
}
click_pause
shot paused-window Tovrane "正在转换 - Tovrane"
click_pause
shot report-box Tovrane Information

kill "$program"
wait "$program" || true
program=""

