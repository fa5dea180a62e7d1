#!/usr/bin/env bash
# check_installed_programs.sh BUILD_DIR SIM_MEDIA_DIR [PLAYER]: cmake
# --install into an empty prefix, then the installed programs run from
# there alone: nivaro-convert converts a camera photo and a camera video
# (which needs libconvert.so from the private library folder), with no
# path into the build tree in any run path; the player answers --version.
# Without libconvert.so, videos are refused naming it and photos convert.
set -uo pipefail
. "$(dirname "$0")/install_lib.sh"
need cmake cmake
need readelf binutils
[ $# -ge 2 ] || fail "usage: check_installed_programs.sh BUILD_DIR SIM_MEDIA_DIR [PLAYER]"
build=$1
media=$2
with_player=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

env -u DESTDIR cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for program in nivaro-convert nivaro-camera-sim ${with_player:+nivaro-player}; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  run_path=$(run_path_of "$prefix/bin/$program")
  case "$run_path" in
    *"$build"*) fail "bin/$program still looks into the build tree: $run_path" ;;
  esac
done
library=$(cd "$prefix" && find . -name libconvert.so | cut -c3-)
[ -n "$library" ] || fail "libconvert.so is not installed"
[ "$(dirname "$library")" != bin ] || fail "libconvert.so must not lie among the programs"

# The build tree out of reach: the programs are copied away from it with
# the whole prefix.
moved=$work/moved
mv "$prefix" "$moved"
out=$work/out
mkdir "$out"
"$moved/bin/nivaro-convert" --version | grep -qx "nivaro-convert [0-9.]*" || fail "nivaro-convert --version"
converts_photo "$moved/bin/nivaro-convert" "$media/converter_dual_0.jpg" "$out" >/dev/null
video=$("$moved/bin/nivaro-convert" --no-progress --output-dir "$out" "$media/dual_video_960x480_6s.mp4") ||
  fail "the installed nivaro-convert could not convert a video (is libconvert.so found?)"
[ -s "$video" ] || fail "no video at $video"
"$moved/bin/nivaro-camera-sim" --help >/dev/null 2>&1 || fail "nivaro-camera-sim --help"

# Without the conversion library a video is refused with a message that
# names it, and photos, which do not need it, still convert.
rm "$moved/$library"
if message=$("$moved/bin/nivaro-convert" --no-progress --output-dir "$out" \
               "$media/dual_video_960x480_6s.mp4" 2>&1 >/dev/null); then
  fail "a video was converted without libconvert.so"
fi
grep -q "libconvert.so" <<<"$message" || fail "the message does not name libconvert.so: $message"
converts_photo "$moved/bin/nivaro-convert" "$media/converter_dual_0.jpg" "$out" >/dev/null
if [ -n "$with_player" ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY "$moved/bin/nivaro-player" --version | grep -qx "nivaro-player [0-9.]*" ||
    fail "nivaro-player --version"
fi
echo "installed programs run from $moved"
