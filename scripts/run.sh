#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it on a demo video.
# Without a display it converts the demo camera photos and video instead and
# prints the paths of the panoramas.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIVARO_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target nivaro-player nivaro-camera-sim nivaro-convert convert

# A raw dual-lens camera video, made by the camera simulator from its
# built-in scene: the player stitches it while it plays.
demo="$build/demo/demo_dual_lens_1920x960.mp4"
if [ ! -s "$demo" ]; then
  echo "run.sh: making the demo camera video (about half a minute)"
  mkdir -p "$(dirname "$demo")"
  "$build/bin/nivaro-camera-sim" --kind dual --media video --size 1920x960 --duration 8 \
    --fps 30 --scene-motion 20 --audio --output "$demo"
fi

# Camera photos of both kinds for the converter.
demo_photos=("$build/demo/demo_dual_lens_3840x1920.jpg" "$build/demo/demo_single_lens_1440x1080.jpg")
if [ ! -s "${demo_photos[0]}" ]; then
  "$build/bin/nivaro-camera-sim" --kind dual --media photo --size 3840x1920 --quality 95 \
    --lens-geometry converter --output "${demo_photos[0]}"
fi
if [ ! -s "${demo_photos[1]}" ]; then
  "$build/bin/nivaro-camera-sim" --kind single --media photo --size 1440x1080 --quality 95 \
    --lens-geometry converter --output "${demo_photos[1]}"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set): converting the demo camera files instead."
  echo "run.sh: on a desktop the player starts with:  $build/bin/nivaro-player \"$demo\""
  converted="$build/demo/converted"
  mkdir -p "$converted"
  echo "run.sh: stitched panoramas (the video takes a minute or so):"
  exec "$build/bin/nivaro-convert" --quality medium --output-dir "$converted" "${demo_photos[@]}" \
    "$demo"
fi
exec "$build/bin/nivaro-player" "$demo"
