#!/bin/sh
# setup.sh APPDIR: copies the fake tools into APPDIR (created if missing).
set -eu
[ $# -eq 1 ] || { echo "usage: $0 APPDIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
for tool in Quorvil lame MP4Box neroAacEnc_SSE2 tovrane-verify; do
  cp "$here/$tool" "$1/$tool"
  chmod 755 "$1/$tool"
done
cp "$here/fake-common.sh" "$1/fake-common.sh"
