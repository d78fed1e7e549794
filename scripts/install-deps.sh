#!/bin/sh
# Installs with apt-get every package the build, tests and tools need that is
# not installed yet; does nothing when all are present.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libx11-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-wayland weston
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  ffmpeg x264 lame faad hyperfine time
  gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  xvfb xauth x11-utils xdotool openbox imagemagick fonts-wqy-microhei
  dbus-daemon dbus-bin
  desktop-file-utils shared-mime-info dpkg-dev file
  lintian appstream man-db groff-base
  dosfstools exfatprogs exfat-fuse
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq $missing
