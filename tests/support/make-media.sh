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
#   m1.mp3     MP3 from lame, 44100 Hz stereo, another tone
#   m2.mp3 ... m9.mp3   the same, each of a tone of its own
#   am.aac     ADTS AAC-LC, 44100 Hz mono
#   mm.mp3     MP3 from lame, 44100 Hz mono
#   aac2.pmp   v.264 + a0.aac + a1.aac (two AAC streams)
#   mp3.pmp    v.264 + m0.mp3 (one MP3 stream)
#   mp3-2.pmp  v.264 + m0.mp3 + m1.mp3 (two MP3 streams)
#   mp3-10.pmp v.264 + m0.mp3 ... m9.mp3 (ten MP3 streams)
#   aac-mono.pmp, mp3-mono.pmp   v.264 + am.aac, v.264 + mm.mp3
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

# No noise substitution: its random state runs on from frame to frame, so a
# frame left out would change how every later one decodes.
tone() {  # tone FREQUENCY: stereo 44100 Hz sine, left and right a fifth apart
  echo "aevalsrc=0.4*sin($1*2*PI*t)|0.4*sin($1*1.5*2*PI*t):s=44100:c=stereo:d=$seconds"
}
ff -f lavfi -i "$(tone 440)" -c:a aac -aac_pns 0 -b:a 128k -f adts "$out/a0.aac"
ff -f lavfi -i "$(tone 660)" -c:a aac -aac_pns 0 -b:a 128k -f adts "$out/a1.aac"
mp3() {  # mp3 NAME FILTER: lame's MP3 of the filter's sound
  ff -f lavfi -i "$2" -c:a pcm_s16le -f wav "$out/$1.wav"
  lame --quiet -b 128 "$out/$1.wav" "$out/$1.mp3"
  rm -f "$out/$1.wav"
}
mp3 m0 "$(tone 330)"
mp3 m1 "$(tone 550)"
for n in 2 3 4 5 6 7 8 9; do mp3 "m$n" "$(tone $((200 + 110 * n)))"; done
mono="aevalsrc=0.4*sin(500*2*PI*t):s=44100:c=mono:d=$seconds"
ff -f lavfi -i "$mono" -c:a aac -b:a 96k -f adts "$out/am.aac"
mp3 mm "$mono"

"$pmp_make" -o "$out/aac2.pmp" "$out/v.264" "$out/a0.aac" "$out/a1.aac"
"$pmp_make" -o "$out/mp3.pmp" "$out/v.264" "$out/m0.mp3"
"$pmp_make" -o "$out/mp3-2.pmp" "$out/v.264" "$out/m0.mp3" "$out/m1.mp3"
"$pmp_make" -o "$out/mp3-10.pmp" "$out/v.264" $(for n in 0 1 2 3 4 5 6 7 8 9; do printf '%s ' "$out/m$n.mp3"; done)
"$pmp_make" -o "$out/aac-mono.pmp" "$out/v.264" "$out/am.aac"
"$pmp_make" -o "$out/mp3-mono.pmp" "$out/v.264" "$out/mm.mp3"
