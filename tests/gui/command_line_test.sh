#!/bin/sh
# command_line_test.sh TOVRANE TOVRANE_CLI VERSION: --version and --help of both
# programs, an empty file name, and Tovrane without a display, all with no
# display at hand.
set -u
tovrane=$1 cli=$2 version=$3
failed=0
fail() { echo "FAIL: $*"; failed=1; }
bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

for program in "$tovrane" "$cli"; do
  name=$(basename "$program")
  out=$(bare "$program" --version 2>&1); status=$?
  [ $status -eq 0 ] || fail "$name --version exits $status"
  [ "$out" = "$name $version" ] || fail "$name --version prints '$out'"
  out=$(bare "$program" --help 2>&1); status=$?
  [ $status -eq 0 ] || fail "$name --help exits $status"
  case "$out" in "usage: $name "*) ;; *) fail "$name --help prints '$out'" ;; esac
done

# An empty name is a usage error, not a crash.
out=$(bare "$tovrane" "" 2>&1); status=$?
[ $status -eq 2 ] || fail "Tovrane '' exits $status"
case "$out" in "Tovrane: empty file name"*"usage: Tovrane "*) ;; *) fail "Tovrane '' prints '$out'" ;; esac

expected="Tovrane needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set); tovrane-cli converts without one"
dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT
(cd "$dir" && ulimit -c unlimited && bare "$tovrane" some.pmp >out 2>err); status=$?
[ $status -eq 1 ] || fail "Tovrane without a display exits $status"
[ "$(cat "$dir/err")" = "$expected" ] || fail "Tovrane without a display says '$(cat "$dir/err")'"
[ ! -s "$dir/out" ] || fail "Tovrane without a display writes to stdout"
[ -z "$(ls "$dir" | grep -v -x -e out -e err)" ] || fail "Tovrane without a display leaves $(ls "$dir")"
exit $failed
