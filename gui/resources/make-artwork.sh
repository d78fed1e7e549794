#!/bin/sh
# Regenerates the main window's picture and the application icon with ImageMagick.
# The outputs are committed; run this only to change the artwork.
set -eu
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

convert -size 160x120 gradient:'#1f4e8c-#7fb3e6' \
  -fill '#ffffff' -stroke '#163a69' -strokewidth 1 -draw 'roundrectangle 14,22 70,98 6,6' \
  -fill '#ffd24a' -stroke '#8a6a00' -draw 'roundrectangle 90,22 146,98 6,6' \
  -stroke none -fill '#163a69' -font "$FONT" -pointsize 15 -annotate +26+66 'PMP' \
  -fill '#5a4300' -annotate +101+66 'MP4' \
  -fill '#ffffff' -draw 'polygon 73,54 80,54 80,48 87,60 80,72 80,66 73,66' \
  -strip -quality 90 -type TrueColor Image1.jpg

for size in 16 32 48 128; do
  convert -size 128x128 xc:none \
    -fill '#1f4e8c' -draw 'roundrectangle 4,4 123,123 22,22' \
    -fill '#ffd24a' -draw 'polygon 40,30 100,64 40,98' \
    -resize ${size}x${size} -strip PNG32:Tovrane-$size.png
done
