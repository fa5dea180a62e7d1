#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it on a demo video.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIVARO_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target nivaro-player

demo="$build/demo/demo_panorama_1920x960.mp4"
if [ ! -s "$demo" ]; then
  mkdir -p "$(dirname "$demo")"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i testsrc2=size=1920x960:rate=30:duration=20 \
    -f lavfi -i sine=frequency=330:duration=20 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$demo.part.mp4"
  mv "$demo.part.mp4" "$demo"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: built $build/bin/nivaro-player, but this machine has no display (DISPLAY is not set)."
  echo "run.sh: start it on a desktop with:  $build/bin/nivaro-player \"$demo\""
  exit 1
fi
exec "$build/bin/nivaro-player" "$demo"
