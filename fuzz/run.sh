#!/bin/sh
# Fuzzes the split for a bounded time: run.sh BUILD_DIR SECONDS.
# Seeds: the small PMP files in seeds/ plus short real media when pmp-make is built.
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
cp "$here"/seeds/*.pmp "$corpus"/
if [ -x "$build/bin/pmp-make" ] && [ ! -f "$corpus/aac2.pmp" ]; then
  media=$(mktemp -d)
  PMP_MAKE="$build/bin/pmp-make" sh "$here/../tests/support/make-media.sh" "$media" 1 >/dev/null 2>&1 \
    && cp "$media"/*.pmp "$corpus"/ || echo "no real-media seeds"
  rm -rf "$media"
fi
cd "$build"
"$build/bin/fuzz_split" -max_total_time="$seconds" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
