#!/usr/bin/env bash
# validate_metainfo.sh METAINFO SCREENSHOT_FOLDER...: appstreamcli accepts
# the metainfo with no error and no warning (pedantic notes are shown), and
# every screenshot is published under the homepage with the name of an image
# in one of the folders, so what the software centre shows is in the tree.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
need appstreamcli appstream
[ $# -ge 2 ] || fail "usage: validate_metainfo.sh METAINFO SCREENSHOT_FOLDER..."
metainfo=$1
shift
[ -f "$metainfo" ] || fail "$metainfo: no such file"

output=$(appstreamcli validate --no-net --pedantic --explain "$metainfo" 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] || fail "$metainfo: appstreamcli validate failed (exit status $status)"
if grep -q '^[EW]: ' <<<"$output"; then
  fail "$metainfo: appstreamcli reports errors or warnings"
fi

homepage=$(sed -n 's:.*<url type="homepage">\(.*\)</url>.*:\1:p' "$metainfo")
[ -n "$homepage" ] || fail "$metainfo: no homepage"
images=$(sed -n 's:.*<image[^>]*>\(.*\)</image>.*:\1:p' "$metainfo")
[ -n "$images" ] || fail "$metainfo: no screenshot"
while read -r url; do
  case $url in
    "$homepage"*) ;;
    *) fail "$metainfo: screenshot $url is not under the homepage $homepage" ;;
  esac
  name=${url##*/}
  found=
  for folder in "$@"; do
    [ -f "$folder/$name" ] && found=1
  done
  [ -n "$found" ] || fail "$metainfo: screenshot $url names no image of: $*"
done <<<"$images"
