#!/usr/bin/env bash
# Makes the videos of the conversion library's tests: make_convert_media.sh
# SIMULATOR OUTPUT_FOLDER. Camera videos come from the camera simulator; the
# still-scene ones also with the panorama a correct stitcher makes of them
# (NAME_truth.ppm for NAME.mp4) and its coverage mask (NAME_mask.pgm). Files newer than
# the simulator are kept, so repeated runs cost nothing.
set -euo pipefail
sim=${1:?simulator}
out=${2:?output folder}
mkdir -p "$out"

fresh() { [ -s "$out/$1" ] && [ "$out/$1" -nt "$sim" ]; }

camera() {  # camera NAME simulator-args...
  local name=$1; shift
  fresh "$name" && return 0
  "$sim" --output "$out/$name" "$@"
}

truth() {  # truth VIDEO WxH simulator-args... (the camera's, without media and size)
  local name=${1%.mp4} size=$2; shift 2
  fresh "${name}_truth.ppm" && return 0
  "$sim" --media panorama --size "$size" --coverage "$out/${name}_mask.pgm" \
    --output "$out/${name}_truth.ppm" "$@"
}

# A moving dual-lens scene with sound: conversions, trims, rates, failures.
camera dual_640x320.mp4 --kind dual --media video --size 640x320 --duration 2 --audio \
  --scene-motion 20
# Without sound, so its output's media data is the video's alone: the
# progress tests count the frames a partial output holds.
camera dual_silent_960x480.mp4 --kind dual --media video --size 960x480 --duration 4 \
  --scene-motion 20
# Still scenes against their ground truth: the dual-lens camera upright
# (3 s, also long enough to be stopped), held sideways, and a single-lens
# camera. Low CRF, so the source's own coding costs little.
dual=(--kind dual --scene texture --curve 1 --fov 200 --seam 10 --scale-base 1.003
      --lens-geometry converter)
camera dual_still_1280x640.mp4 "${dual[@]}" --media video --size 1280x640 --duration 3 \
  --audio --crf 8
truth dual_still_1280x640.mp4 1280x640 "${dual[@]}"
camera dual_still_90_640x320.mp4 "${dual[@]}" --orientation 90 --media video --size 640x320 \
  --duration 1 --crf 8
truth dual_still_90_640x320.mp4 640x320 "${dual[@]}" --orientation 90
# A dual-lens camera held turned, each way up: turned 30 degrees right, 12
# down and rolled 7, and about one axis at a time (rolled 10, pitched down
# 15, turned 120 right); --orient with the pose and --rotation with the
# orientation give the upright scene back. A photo of the first pose too.
for pose in 30,-12,7 0,0,10 0,-15,0 120,0,0; do
  for orientation in 0 90 180 270; do
    name=dual_pose_${pose//,/_}_${orientation}_640x320.mp4
    camera "$name" "${dual[@]}" --pose "$pose" --orientation "$orientation" --media video \
      --size 640x320 --duration 1 --crf 8
    truth "$name" 640x320 "${dual[@]}" --pose "$pose" --orientation "$orientation"
  done
done
posed=("${dual[@]}" --pose 30,-12,7)
if ! fresh dual_posed_1440x720.jpg; then
  "$sim" --output "$out/dual_posed_1440x720.jpg" "${posed[@]}" --media photo --size 1440x720 \
    --quality 100
  "$sim" --output "$out/dual_posed_1440x720_truth.ppm" "${posed[@]}" --media panorama \
    --size 1440x720 --coverage "$out/dual_posed_1440x720_mask.pgm"
fi
# The single-lens video geometry: 16:9 frame, centre by frame shape, the
# 95-degree ray 10 reference pixels inside the recorded circle (550 - 10
# reference pixels = 360 frame pixels).
single=(--kind single --scene texture --centre 960,540 --radius 550)
camera single_still_1280x720.mp4 "${single[@]}" --media video --size 1280x720 --duration 1 \
  --audio --crf 8
truth single_still_1280x720.mp4 1280x640 "${single[@]}" --frame-size 1280x720

# Frame numbers burnt in, for trims: eight stripes, the lowest bit leftmost,
# white for 1 (4 s at 60 frames a second). A scene with them makes the same
# camera video with its timestamps starting at 0 and at 2 s (an empty edit,
# as editors write; the sound's priming then starts a little earlier), both
# with sound and the encoder's B-frame edit list. An ordinary video with
# them, cut by a stream copy at 1.5 s, starts with an edit list that drops
# the frames before the cut.
numbers="geq=lum='if(mod(floor(N/pow(2\,floor(X*8/W)))\,2)\,235\,16)'"
numbered_video() {  # numbered_video NAME SIZE FILTERS ENCODER-ARGS...
  local name=$1 size=$2 filters=$3; shift 3
  fresh "$name" && return 0
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
    -i "color=black:size=$size:rate=60:duration=4,$filters" -c:v libx264 "$@" "$out/.$name"
  mv "$out/.$name" "$out/$name"
}
numbered_video numbered_scene.mp4 512x256 "format=gray,$numbers" -qp 0 -preset ultrafast
numbered=(--kind dual --media video --size 640x320 --duration 4 --fps 60 --audio
          --scene "$out/numbered_scene.mp4" --scene-size 512x256)
camera numbered_640x320.mp4 "${numbered[@]}"
camera numbered_late_640x320.mp4 "${numbered[@]}" --first-timestamp 2
numbered_video numbered_plain_640x320.mp4 640x320 "format=yuv420p,$numbers:cb=128:cr=128" \
  -preset veryfast -crf 18
if ! fresh numbered_cut_640x320.mp4; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -ss 1.5 -i "$out/numbered_plain_640x320.mp4" \
    -c copy "$out/.numbered_cut_640x320.mp4"
  mv "$out/.numbered_cut_640x320.mp4" "$out/numbered_cut_640x320.mp4"
fi

# Not a camera file: an ordinary video.
if ! fresh plain_320x160.mp4; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
    -i testsrc2=size=320x160:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p \
    -preset ultrafast "$out/.plain.mp4"
  mv "$out/.plain.mp4" "$out/plain_320x160.mp4"
fi
