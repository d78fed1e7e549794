#!/bin/sh
# Fuzzes the split, then the check of an MP4 against its source, for a
# bounded time shared between them: run.sh BUILD_DIR SECONDS.
# Seeds of the split: the small PMP files in seeds/ plus short real media
# when pmp-make is built. Seeds of the check: seeds-verify/, each a PMP file
# and its conversion's MP4 (fuzz_verify.cpp says how they are joined).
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
verify_corpus="$build/fuzz-corpus-verify"
mkdir -p "$verify_corpus"
cp "$here"/seeds-verify/*.bin "$verify_corpus"/
cd "$build"
half=$((seconds / 2))
"$build/bin/fuzz_split" -max_total_time="$((seconds - half))" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
"$build/bin/fuzz_verify" -max_total_time="$half" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$verify_corpus"
