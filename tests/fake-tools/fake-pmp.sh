#!/bin/sh
# fake-pmp.sh FILE...: writes each FILE as an input for the fake tools: a
# whole PMP header (version 1, H.264 video, AAC audio, no frames and no frame
# rate), which the engine takes for a PMP file, then a line of text; the same
# bytes as testfile::FakePmp() (tests/support/fake_input.h).
set -eu
z4='\000\000\000\000'
for file in "$@"; do
  printf "pmpm\\001\\000\\000\\000\\001\\000\\000\\000$z4$z4$z4$z4$z4\\001\\000\\000\\000$z4$z4$z4$z4${z4}pmp input\\n" >"$file"
done
