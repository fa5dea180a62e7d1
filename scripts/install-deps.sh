#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the
# project needs. Does nothing (and asks for nothing) when all are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries the application links or loads
  qt6-base-dev qt6-qpa-plugins libgl-dev libglx-dev libx11-dev libglew-dev
  libvlc-dev libvlc5 libvlc-bin vlc-plugin-base vlc-plugin-video-output
  libmediainfo-dev libmediainfo0v5
  libtinyxml-dev libjpeg62-turbo-dev libssl-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  ffmpeg libimage-exiftool-perl xvfb xauth x11-utils libgl1-mesa-dri mesa-utils
  fonts-dejavu-core libjpeg-turbo-progs imagemagick
  # the fault tests: clicks in a window whose X server they then end
  xdotool
  # the GUI tests that run under a window manager; a second Exif reader
  openbox exiv2
  # installing and packaging: the desktop's validators, manual pages,
  # completions and the Debian package's tools
  desktop-file-utils appstream shared-mime-info man-db groff-base mandoc
  bash-completion dpkg-dev lintian
  # the skin: the caption font's fallback, and the artwork's renderer
  # (tools/artwork/make_artwork.py)
  fonts-jetbrains-mono librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
