#!/bin/sh
# Makes the benchmark media once: BUILD_DIR/bench-media/ gets bench.264
# (10 minutes, 480x272, 30000/1001, B-frames with b-pyramid, delimiters),
# bench.0.aac and bench.1.aac (10-minute ADTS AAC, 44100 Hz stereo),
# bench.20x.aac (bench.0.aac 20 times over, about 200 MB) and bench.pmp
# (about 120 MB) built by BUILD_DIR/bin/pmp-make; and for the batch
# benchmark short.264 (2 minutes of the same kind of video), short.mp3
# (2 minutes, 44100 Hz stereo, 128 kbit/s) and short-mp3.pmp of the two;
# short.aac (2-minute ADTS AAC) and short-aac10.pmp with ten streams of it;
# bench.0.mp3 and bench.1.mp3 (10 minutes, 128 kbit/s) and bench-mp3.pmp of
# bench.264 and the two; bench-mp3-one.pmp of bench.264 and bench.0.mp3.
# Files already there are kept; each is written under a temporary name and
# then renamed.
#
#   media.sh BUILD_DIR
set -eu

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$build/bench-media
seconds=600
mkdir -p "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# video NAME SECONDS: NAME.264, 480x272 at 30000/1001 with B-frames.
video() {
  [ ! -s "$out/$1.264" ] || return 0
  echo "making $1.264"
  ff -f lavfi -i "testsrc2=size=480x272:rate=30000/1001" -t "$2" -pix_fmt yuv420p -f yuv4mpegpipe - |
    x264 --quiet --no-progress --threads 2 --preset ultrafast --demuxer y4m \
      --bframes 3 --b-pyramid normal --aud --bitrate 1330 \
      -o "$out/$1.264.part" - 2>"$out/x264.log" || { cat "$out/x264.log" >&2; exit 1; }
  rm -f "$out/x264.log"
  mv "$out/$1.264.part" "$out/$1.264"
}

video bench $seconds

for n in 0 1; do
  if [ ! -s "$out/bench.$n.aac" ]; then
    echo "making bench.$n.aac"
    f=$((440 + 220 * n))
    ff -f lavfi -i "aevalsrc=0.4*sin($f*2*PI*t)|0.4*sin($f*1.25*2*PI*t):s=44100:c=stereo:d=$seconds" \
      -c:a aac -b:a 128k -f adts "$out/bench.$n.aac.part"
    mv "$out/bench.$n.aac.part" "$out/bench.$n.aac"
  fi
done

if [ ! -s "$out/bench.20x.aac" ]; then
  echo "making bench.20x.aac"
  for n in $(seq 20); do cat "$out/bench.0.aac"; done >"$out/bench.20x.aac.part"
  mv "$out/bench.20x.aac.part" "$out/bench.20x.aac"
fi

if [ ! -s "$out/bench.pmp" ]; then
  echo "making bench.pmp"
  "$build/bin/pmp-make" -o "$out/bench.pmp.part" "$out/bench.264" "$out/bench.0.aac" "$out/bench.1.aac"
  mv "$out/bench.pmp.part" "$out/bench.pmp"
fi

video short 120
if [ ! -s "$out/short.mp3" ]; then
  echo "making short.mp3"
  ff -f lavfi -i "aevalsrc=0.4*sin(330*2*PI*t)|0.4*sin(495*2*PI*t):s=44100:c=stereo:d=120" \
    -c:a pcm_s16le -f wav "$out/short.wav"
  lame --quiet -b 128 "$out/short.wav" "$out/short.mp3.part"
  rm -f "$out/short.wav"
  mv "$out/short.mp3.part" "$out/short.mp3"
fi
if [ ! -s "$out/short.aac" ]; then
  echo "making short.aac"
  ff -f lavfi -i "aevalsrc=0.4*sin(550*2*PI*t)|0.4*sin(660*2*PI*t):s=44100:c=stereo:d=120" \
    -c:a aac -b:a 128k -f adts "$out/short.aac.part"
  mv "$out/short.aac.part" "$out/short.aac"
fi
if [ ! -s "$out/short-aac10.pmp" ]; then
  echo "making short-aac10.pmp"
  "$build/bin/pmp-make" -o "$out/short-aac10.pmp.part" "$out/short.264" \
    $(for n in $(seq 10); do printf '%s ' "$out/short.aac"; done)
  mv "$out/short-aac10.pmp.part" "$out/short-aac10.pmp"
fi
for n in 0 1; do
  if [ ! -s "$out/bench.$n.mp3" ]; then
    echo "making bench.$n.mp3"
    f=$((330 + 165 * n))
    ff -f lavfi -i "aevalsrc=0.4*sin($f*2*PI*t)|0.4*sin($f*1.5*2*PI*t):s=44100:c=stereo:d=$seconds" \
      -c:a pcm_s16le -f wav "$out/bench.$n.wav"
    lame --quiet -b 128 "$out/bench.$n.wav" "$out/bench.$n.mp3.part"
    rm -f "$out/bench.$n.wav"
    mv "$out/bench.$n.mp3.part" "$out/bench.$n.mp3"
  fi
done
if [ ! -s "$out/bench-mp3.pmp" ]; then
  echo "making bench-mp3.pmp"
  "$build/bin/pmp-make" -o "$out/bench-mp3.pmp.part" "$out/bench.264" "$out/bench.0.mp3" "$out/bench.1.mp3"
  mv "$out/bench-mp3.pmp.part" "$out/bench-mp3.pmp"
fi
if [ ! -s "$out/bench-mp3-one.pmp" ]; then
  echo "making bench-mp3-one.pmp"
  "$build/bin/pmp-make" -o "$out/bench-mp3-one.pmp.part" "$out/bench.264" "$out/bench.0.mp3"
  mv "$out/bench-mp3-one.pmp.part" "$out/bench-mp3-one.pmp"
fi
if [ ! -s "$out/short-mp3.pmp" ]; then
  echo "making short-mp3.pmp"
  "$build/bin/pmp-make" -o "$out/short-mp3.pmp.part" "$out/short.264" "$out/short.mp3"
  mv "$out/short-mp3.pmp.part" "$out/short-mp3.pmp"
fi
