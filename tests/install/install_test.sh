#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop needs:
#   install_test.sh BUILD_DIR MIME_TYPE_PROGRAM
set -eu
build=$1
mime_type=$2
. "$(dirname "$0")/scratch.sh"
prefix=$scratch

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in Tovrane tovrane-cli Quorvil tovrane-verify MP4Box neroAacEnc_SSE2 lame; do
  [ -x "$prefix/lib/tovrane/$program" ] || fail "lib/tovrane/$program missing"
done
[ -L "$prefix/lib/tovrane/lame" ] || fail "lib/tovrane/lame is not a link"
case $(readlink "$prefix/lib/tovrane/lame") in /*) fail "lib/tovrane/lame is an absolute link" ;; esac
[ "$(readlink -f "$prefix/lib/tovrane/lame")" = "$(readlink -f "$(command -v lame)")" ] \
  || fail "lib/tovrane/lame does not lead to the system's lame"
for pair in tovrane:Tovrane tovrane-cli:tovrane-cli quorvil:Quorvil tovrane-verify:tovrane-verify; do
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
for key in Name GenericName Comment; do
  grep -q "^$key\[zh_CN\]=." "$entry" || fail "no $key[zh_CN] in the desktop entry"
done

# Man pages: compressed without name or time stamp, every section there, no
# warning from man, and every option of the program's usage text described.
for page in tovrane tovrane-cli quorvil tovrane-verify; do
  file="$prefix/share/man/man1/$page.1.gz"
  [ -f "$file" ] || fail "man page $page missing"
  [ "$(od -An -tx1 -j3 -N5 "$file" | tr -d ' ')" = 0000000000 ] || fail "$page.1.gz keeps a name or time stamp"
  source=$(zcat "$file")
  case "$source" in *@[A-Z_]*@*) fail "$page.1 has an unfilled @...@" ;; esac
  sections="NAME SYNOPSIS DESCRIPTION EXIT_STATUS FILES EXAMPLES"
  [ "$page" = quorvil ] || sections="$sections OPTIONS"
  for section in $sections; do
    section=$(echo "$section" | tr _ ' ')
    printf "%s\n" "$source" | grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" || fail "$page.1 has no section $section"
  done
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page.1: $warnings"
done
shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/tovrane-cli.1.gz" 2>/dev/null)
for option in $("$prefix/bin/tovrane-cli" --help 2>&1 | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
  printf "%s\n" "$shown" | grep -q -- "^ *$option\b" || fail "tovrane-cli.1 does not describe $option"
done

# Package documents and AppStream metadata.
doc="$prefix/share/doc/tovrane"
[ -f "$doc/copyright" ] || fail "copyright missing"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright is not machine-readable"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] \
  || fail "changelog.gz does not start with version $version"
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml) || fail "no metainfo"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $report"
if printf "%s\n" "$report" | grep -q '^[EW]:'; then fail "appstreamcli: $report"; fi
desktop_id=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$prefix/share/applications/$desktop_id" ] || fail "metainfo launches $desktop_id, which is not installed"
grep -q '<mediatype>video/x-pmp</mediatype>' "$metainfo" || fail "metainfo lacks video/x-pmp"
for element in name summary p; do
  grep -q "<$element xml:lang=\"zh-CN\">" "$metainfo" || fail "metainfo lacks a zh-CN $element"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo lacks release $version"

# The installed commands find AppDir through their links.
"$prefix/bin/quorvil" | grep -qx 'Quorvil input.pmp' || fail "bin/quorvil does not run"
"$prefix/bin/tovrane-cli" --help >/dev/null 2>&1 || fail "bin/tovrane-cli does not run"
status=0
"$prefix/bin/tovrane-verify" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "bin/tovrane-verify does not run"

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
