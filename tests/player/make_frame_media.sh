#!/usr/bin/env bash
# Makes the camera videos of the frame-geometry tests: make_frame_media.sh
# SIMULATOR OUTPUT_FOLDER. Each shows a still, finely textured scene at a
# fixed quantiser, every frame coded on its own, so every frame decodes to
# the same picture and any drawn frame can be checked against the first.
# Files newer than the simulator are kept, so repeated runs cost nothing.
set -euo pipefail
sim=${1:?simulator}
out=${2:?output folder}
mkdir -p "$out"

make() {  # make NAME simulator-args...
  local name=$1; shift
  if [ -s "$out/$name" ] && [ "$out/$name" -nt "$sim" ] && [ -s "$out/$name.args" ] &&
     [ "$(cat "$out/$name.args")" = "$(printf '%s\n' "$@")" ]; then
    return 0
  fi
  "$sim" --output "$out/$name" "$@"
  printf '%s\n' "$@" > "$out/$name.args"
}

still=(--media video --scene texture --qp 16 --fps 10 --duration 3)
# Dual-lens frames: sizes the engine proposes as they are and with rows
# added, and one whose rows are not a multiple of 16.
for size in 1920x960 2880x1440 3840x1920 1440x720; do
  make "dual_still_$size.mp4" --kind dual "${still[@]}" --size "$size" --curve 1 --fov 200 \
    --seam 6
done
# Colours in BT.709, declared in the stream.
make dual_still_1920x960_bt709.mp4 --kind dual "${still[@]}" --size 1920x960 --curve 1 \
  --fov 200 --seam 6 --bt709
# A single-lens frame of 1080 rows, not a multiple of 16 either.
make single_still_1920x1080.mp4 --kind single "${still[@]}" --size 1920x1080 \
  --centre 963.7,541.2 --radius 548
