#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it on a demo video.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIVARO_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target nivaro-player nivaro-camera-sim nivaro-convert

# A raw dual-lens camera video, made by the camera simulator from its
# built-in scene: the player stitches it while it plays.
demo="$build/demo/demo_dual_lens_1920x960.mp4"
if [ ! -s "$demo" ]; then
  echo "run.sh: making the demo camera video (about half a minute)"
  mkdir -p "$(dirname "$demo")"
  "$build/bin/nivaro-camera-sim" --kind dual --media video --size 1920x960 --duration 8 \
    --fps 30 --scene-motion 20 --audio --output "$demo"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: built $build/bin/nivaro-player, but this machine has no display (DISPLAY is not set)."
  echo "run.sh: start it on a desktop with:  $build/bin/nivaro-player \"$demo\""
  echo "run.sh: what the engine reads from the demo camera file:"
  "$build/bin/nivaro-convert" --info "$demo"
  exit 1
fi
exec "$build/bin/nivaro-player" "$demo"
