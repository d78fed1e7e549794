#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop needs:
#   install_test.sh BUILD_DIR MIME_TYPE_PROGRAM
set -eu
build=$1
mime_type=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in Tovrane tovrane-cli Quorvil MP4Box neroAacEnc_SSE2 lame; do
  [ -x "$prefix/lib/tovrane/$program" ] || fail "lib/tovrane/$program missing"
done
[ -L "$prefix/lib/tovrane/lame" ] || fail "lib/tovrane/lame is not a link"
for pair in tovrane:Tovrane tovrane-cli:tovrane-cli quorvil:Quorvil; do
  command=${pair%%:*} program=${pair#*:}
  [ -L "$prefix/bin/$command" ] || fail "bin/$command is not a link"
  [ "$(readlink -f "$prefix/bin/$command")" = "$(readlink -f "$prefix/lib/tovrane/$program")" ] \
    || fail "bin/$command does not lead to lib/tovrane/$program"
done
for size in 16 32 48 128; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/tovrane.png"
  [ -f "$icon" ] || fail "icon $size missing"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $size has the wrong size"
done

entry="$prefix/share/applications/tovrane.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Exec=tovrane %F' "$entry" || fail "Exec line"
grep -qx 'MimeType=video/x-pmp;' "$entry" || fail "MimeType line"

# The installed commands find AppDir through their links.
"$prefix/bin/quorvil" | grep -qx 'Quorvil input.pmp' || fail "bin/quorvil does not run"
"$prefix/bin/tovrane-cli" --help >/dev/null 2>&1 || fail "bin/tovrane-cli does not run"

# The MIME database built from the prefix knows a PMP file by name and by content.
update-mime-database "$prefix/share/mime"
files=$(mktemp -d)
trap 'rm -rf "$prefix" "$files"' EXIT
printf 'pmpm\001\000\000\000' > "$files/clip.pmp"
cp "$files/clip.pmp" "$files/no-extension"
printf 'not a video' > "$files/other.pmp"
types=$(XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$files/none" \
  "$mime_type" "$files/clip.pmp" "$files/no-extension" "$files/other.pmp" | tr '\n' ' ')
[ "$types" = "video/x-pmp video/x-pmp video/x-pmp " ] || fail "MIME types: $types"
echo "install: ok"
