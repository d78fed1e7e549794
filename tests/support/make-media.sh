#!/bin/sh
# Makes short real media for tests and samples.
#
#   make-media.sh OUTDIR [SECONDS]      (SECONDS defaults to 3)
#
# Writes into OUTDIR (created if missing):
#   v.264      H.264 Annex B, 480x272, 30000/1001 fps, from x264 with access
#              unit delimiters, SEI (buffering period and picture timing in
#              every access unit), --bframes 3 --b-pyramid normal, 2 slices
#   a0.aac     ADTS AAC-LC, 44100 Hz stereo, 440 Hz tone
#   a1.aac     ADTS AAC-LC, 44100 Hz stereo, 660 Hz tone, same length as a0
#   m0.mp3     MP3 from lame, 44100 Hz stereo
#   aac2.pmp   v.264 + a0.aac + a1.aac (two AAC streams)
#   mp3.pmp    v.264 + m0.mp3 (one MP3 stream)
#
# The PMP files are built with pmp-make: the program named by the environment
# variable PMP_MAKE if it is set, otherwise build/bin/pmp-make of the source
# tree this script lies in. Needs ffmpeg, x264 and lame.
set -eu

[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [SECONDS]" >&2; exit 2; }
out=$1
seconds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
pmp_make=${PMP_MAKE:-$here/../../build/bin/pmp-make}
[ -x "$pmp_make" ] || { echo "$0: pmp-make not found at $pmp_make (set PMP_MAKE)" >&2; exit 1; }
mkdir -p "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

ff -f lavfi -i "testsrc2=size=480x272:rate=30000/1001" -t "$seconds" -pix_fmt yuv420p -f yuv4mpegpipe "$out/v.y4m"
x264 --quiet --no-progress --threads 2 --preset veryfast --demuxer y4m \
  --aud --bframes 3 --b-pyramid normal --slices 2 \
  --bitrate 600 --vbv-maxrate 800 --vbv-bufsize 1200 --nal-hrd vbr \
  -o "$out/v.264" "$out/v.y4m" 2>"$out/x264.log" || { cat "$out/x264.log" >&2; exit 1; }
rm -f "$out/v.y4m" "$out/x264.log"

tone() {  # tone FREQUENCY: stereo 44100 Hz sine, left and right a fifth apart
  echo "aevalsrc=0.4*sin($1*2*PI*t)|0.4*sin($1*1.5*2*PI*t):s=44100:c=stereo:d=$seconds"
}
ff -f lavfi -i "$(tone 440)" -c:a aac -b:a 128k -f adts "$out/a0.aac"
ff -f lavfi -i "$(tone 660)" -c:a aac -b:a 128k -f adts "$out/a1.aac"
ff -f lavfi -i "$(tone 330)" -c:a pcm_s16le -f wav "$out/m0.wav"
lame --quiet -b 128 "$out/m0.wav" "$out/m0.mp3"
rm -f "$out/m0.wav"

"$pmp_make" -o "$out/aac2.pmp" "$out/v.264" "$out/a0.aac" "$out/a1.aac"
"$pmp_make" -o "$out/mp3.pmp" "$out/v.264" "$out/m0.mp3"
