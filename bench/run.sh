#!/bin/sh
# Runs every benchmark script of this folder against the build folder given.
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
missed=""
for script in "$here"/*.sh; do
  case "$(basename "$script")" in run.sh|media.sh|setup.sh) continue ;; esac
  echo "== $(basename "$script" .sh)"
  sh "$script" "$build" || missed="$missed $(basename "$script" .sh)"
done
[ -z "$missed" ] || { echo "goals missed:$missed"; exit 1; }
