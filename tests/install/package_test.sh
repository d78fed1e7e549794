#!/bin/sh
# Builds the .deb into a temporary folder and checks its control fields and files:
#   package_test.sh BUILD_DIR
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/tovrane_*.deb) || fail "no .deb"

[ "$(dpkg-deb -f "$deb" Package)" = tovrane ] || fail "Package"
depends=$(dpkg-deb -f "$deb" Depends)
for need in lame 'fonts-wqy-microhei | fonts-noto-cjk' libqt6widgets6 libqt6core6 libavformat libavcodec; do
  case "$depends" in *"$need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/lib/tovrane/Tovrane ./usr/lib/tovrane/tovrane-cli ./usr/lib/tovrane/Quorvil \
            ./usr/lib/tovrane/MP4Box ./usr/lib/tovrane/neroAacEnc_SSE2 ./usr/lib/tovrane/lame \
            ./usr/bin/tovrane ./usr/bin/tovrane-cli ./usr/bin/quorvil \
            ./usr/share/applications/tovrane.desktop ./usr/share/mime/packages/tovrane.xml \
            ./usr/share/icons/hicolor/48x48/apps/tovrane.png; do
  echo "$files" | grep -qx "$path" || fail "$path not in the package"
done
echo "package: ok"
