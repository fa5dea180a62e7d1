#!/usr/bin/env bash
# Generates the small media files the tests play and measure. Idempotent:
# files that exist are kept, so repeated test runs cost nothing.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

make() {  # make NAME ffmpeg-args...
  local name=$1; shift
  [ -s "$out/$name" ] && return 0
  ff "$@" "$out/.$name.part.${name##*.}"
  mv "$out/.$name.part.${name##*.}" "$out/$name"
}

# 2:1 equirectangular-shaped H.264 video with an audio track, 3 seconds.
make pano_640x320.mp4 -f lavfi -i testsrc2=size=640x320:rate=25:duration=3 \
  -f lavfi -i sine=frequency=440:duration=3 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest
# A large 2:1 video, as an equirectangular camera or editor writes it.
make pano_3840x1920.mp4 -f lavfi -i testsrc2=size=3840x1920:rate=25:duration=2 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast
# 16:9 video, as an ordinary camera would record it.
make plain_320x180.mp4 -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast
# Still images.
make pano_800x400.jpg -f lavfi -i testsrc2=size=800x400 -frames:v 1
make plain_300x200.bmp -f lavfi -i testsrc2=size=300x200 -frames:v 1
