#!/usr/bin/env bash
# Makes the camera files of the simulator-backed tests: make_sim_media.sh
# SIMULATOR OUTPUT_FOLDER. Each NAME comes with NAME.args, the simulator
# arguments that made it (one per line), so a test can ask the simulator
# for the ground truth of the same camera. Files newer than the simulator
# are kept, so repeated runs cost nothing.
set -euo pipefail
sim=${1:?simulator}
out=${2:?output folder}
mkdir -p "$out"

make() {  # make NAME simulator-args...
  local name=$1; shift
  if [ -s "$out/$name" ] && [ "$out/$name" -nt "$sim" ] && [ -s "$out/$name.args" ]; then
    return 0
  fi
  "$sim" --output "$out/$name" "$@"
  printf '%s\n' "$@" > "$out/$name.args"
}

# Single-lens cameras: a 4:3 photo, a 16:9 video, a 1.8:1 photo.
make single_photo_1440x1080.jpg --kind single --media photo --size 1440x1080 \
  --centre 951.5,533.25 --radius 561
make single_video_1920x1080.mp4 --kind single --media video --size 1920x1080 \
  --centre 963.7,541.2 --radius 548 --duration 1 --scene-motion 15
make single_photo_1944x1080.jpg --kind single --media photo --size 1944x1080 \
  --centre 958,538 --radius 552
# Dual-lens cameras: without seam entries, with many, each curve once.
make dual_photo_1920x960_plain.jpg --kind dual --media photo --size 1920x960 \
  --curve 1 --fov 204 --lens1 478.6,481.3,468 --lens2 482.2,479.7,470.5 --scale-base 1.003
make dual_photo_2880x1440_seam.jpg --kind dual --media photo --size 2880x1440 \
  --curve 2 --fov 198 --lens1 480.4,479.1,472 --lens2 479.3,481.8,471 --scale-base 0.997 \
  --seam 12 --seam-warp 0.6
make dual_video_1920x960_seam.mp4 --kind dual --media video --size 1920x960 \
  --curve 0 --fov 190 --lens1 481,480,476 --lens2 479,478.5,475 --seam 8 --duration 1 --audio
# A dual-lens video long enough to pause, seek and step through by hand.
make dual_video_960x480_6s.mp4 --kind dual --media video --size 960x480 \
  --curve 0 --fov 190 --duration 6 --audio
# A minute of dual-lens video: a conversion long enough to watch its
# progress, stop it or close the converter during it.
make dual_video_960x480_60s.mp4 --kind dual --media video --size 960x480 \
  --curve 0 --fov 190 --duration 60
# Smooth scenes, whose colours survive JPEG: the stitcher must find them.
make single_photo_smooth.jpg --kind single --media photo --size 1440x1080 --scene smooth \
  --quality 98 --centre 960,540 --radius 545
make dual_photo_smooth.jpg --kind dual --media photo --size 2880x1440 --scene smooth \
  --quality 98 --curve 1 --fov 200 --seam 10
# Blocks the readers must refuse.
NIVARO_CALIBRATION_KEY=0000000000000000 make dual_photo_other_key.jpg --kind dual \
  --media photo --size 960x480
make single_video_no_type.mp4 --kind single --media video --size 640x480 --duration 0.2 \
  --omit-record 5
make dual_photo_no_lens.jpg --kind dual --media photo --size 960x480 --omit-record 7
make dual_photo_after_dqt.jpg --kind dual --media photo --size 960x480 \
  --exif-placement after-dqt
make dual_photo_padded_record.jpg --kind dual --media photo --size 960x480 \
  --lens-record-size 1656 --camera-type-value 3
# A still scene as a dual-lens video, so any frame can stand for all.
make dual_video_smooth.mp4 --kind dual --media video --size 1920x960 --scene smooth \
  --curve 1 --fov 200 --seam 6 --duration 1 --crf 12
# The same in BT.709, declared in the stream.
make dual_video_smooth_bt709.mp4 --kind dual --media video --size 1920x960 --scene smooth \
  --curve 1 --fov 200 --seam 6 --duration 1 --crf 12 --bt709
# The converter's ground truth: camera photos held each way, with the
# rippled scene, and the panorama (with its coverage mask) a correct
# stitcher makes of them.
dual_camera=(--kind dual --scene texture --curve 1 --fov 200 --seam 10 --scale-base 1.003
             --lens-geometry converter)
single_camera=(--kind single --scene texture --centre 960,540 --radius 700
               --lens-geometry converter)
for orientation in 0 90 180 270; do
  make "converter_dual_$orientation.jpg" "${dual_camera[@]}" --orientation "$orientation" \
    --media photo --size 2880x1440 --quality 100
  make "converter_dual_${orientation}_truth.ppm" "${dual_camera[@]}" \
    --orientation "$orientation" --media panorama --size 2880x1440 \
    --coverage "$out/converter_dual_${orientation}_mask.pgm"
  make "converter_single_$orientation.jpg" "${single_camera[@]}" --orientation "$orientation" \
    --media photo --size 1440x1080 --quality 100
  make "converter_single_${orientation}_truth.ppm" "${single_camera[@]}" \
    --orientation "$orientation" --media panorama --size 1440x720 --frame-size 1440x1080 \
    --coverage "$out/converter_single_${orientation}_mask.pgm"
  # Dual-lens photos of odd heights (2:1, as the camera makes them): the last
  # chroma row covers one luma row.
  for size in 1922x961 1926x963; do
    make "converter_dual_${size}_$orientation.jpg" "${dual_camera[@]}" \
      --orientation "$orientation" --media photo --size "$size" --quality 100
    make "converter_dual_${size}_${orientation}_truth.ppm" "${dual_camera[@]}" \
      --orientation "$orientation" --media panorama --size "$size" \
      --coverage "$out/converter_dual_${size}_${orientation}_mask.pgm"
  done
done
