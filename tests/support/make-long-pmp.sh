#!/bin/sh
# Makes a long PMP for tests that need a conversion that takes a while.
#
#   make-long-pmp.sh OUTDIR [SECONDS]      (SECONDS defaults to 600)
#
# Writes OUTDIR/long.pmp: H.264 at 160x96, 30000/1001 fps, with B-frames,
# plus one MP3 stream (so a conversion spends seconds in the decoder and
# the encoder), built with pmp-make (PMP_MAKE, as make-media.sh).
# An existing long.pmp is kept. With KEEP_STREAMS=1 the streams it is made
# of stay beside it, as long.264 and long.mp3.
set -eu

[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [SECONDS]" >&2; exit 2; }
out=$1
seconds=${2:-600}
here=$(cd "$(dirname "$0")" && pwd)
pmp_make=${PMP_MAKE:-$here/../../build/bin/pmp-make}
mkdir -p "$out"
[ -s "$out/long.pmp" ] && exit 0

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "testsrc2=size=160x96:rate=30000/1001" -t "$seconds" -pix_fmt yuv420p -f yuv4mpegpipe - |
  x264 --quiet --no-progress --threads 2 --preset ultrafast --demuxer y4m --bframes 3 \
    -o "$out/long.264" - 2>/dev/null
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 -c:a pcm_s16le -f wav - |
  lame --quiet -b 128 - "$out/long.mp3"
"$pmp_make" -o "$out/long.pmp.part" "$out/long.264" "$out/long.mp3"
[ "${KEEP_STREAMS:-}" = 1 ] || rm -f "$out/long.264" "$out/long.mp3"
mv "$out/long.pmp.part" "$out/long.pmp"
