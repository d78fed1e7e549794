#!/bin/sh
# Builds the .deb into a temporary folder and checks its control fields and files:
#   package_test.sh BUILD_DIR
set -eu
build=$1
. "$(dirname "$0")/scratch.sh"
out=$scratch

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/tovrane_*.deb) || fail "no .deb"

[ "$(dpkg-deb -f "$deb" Package)" = tovrane ] || fail "Package"
depends=$(dpkg-deb -f "$deb" Depends)
for need in lame qt6-wayland qt6-translations-l10n 'fonts-wqy-microhei | fonts-noto-cjk' libqt6widgets6 libqt6core6 libqt6dbus6 libavformat libavcodec; do
  case "$depends" in *"$need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/lib/tovrane/Tovrane ./usr/lib/tovrane/tovrane-cli ./usr/lib/tovrane/Quorvil \
            ./usr/lib/tovrane/MP4Box ./usr/lib/tovrane/neroAacEnc_SSE2 ./usr/lib/tovrane/lame \
            ./usr/lib/tovrane/tovrane-verify ./usr/bin/tovrane-verify \
            ./usr/share/man/man1/tovrane-verify.1.gz \
            ./usr/bin/tovrane ./usr/bin/tovrane-cli ./usr/bin/quorvil \
            ./usr/share/applications/tovrane.desktop ./usr/share/mime/packages/tovrane.xml \
            ./usr/share/icons/hicolor/48x48/apps/tovrane.png \
            ./usr/share/man/man1/tovrane.1.gz ./usr/share/man/man1/tovrane-cli.1.gz \
            ./usr/share/man/man1/quorvil.1.gz ./usr/share/metainfo/org.tovrane.Tovrane.metainfo.xml \
            ./usr/share/doc/tovrane/copyright ./usr/share/doc/tovrane/changelog.gz; do
  echo "$files" | grep -qx "$path" || fail "$path not in the package"
done
dpkg-deb -c "$deb" | grep -q ' \./usr/lib/tovrane/lame -> \.\./\.\./bin/lame$' \
  || fail "usr/lib/tovrane/lame is not the link ../../bin/lame"

# Debian's own checks, where the set-up script installed them.
if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
  if printf "%s\n" "$report" | grep -q '^[EW]:'; then fail "lintian: $report"; fi
fi
echo "package: ok"
