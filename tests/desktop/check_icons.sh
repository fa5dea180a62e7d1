#!/usr/bin/env bash
# check_icons.sh HICOLOR_DIR "SIZE..." ENTRY...: the icon each entry names is
# in the hicolor tree at every size, as a PNG of exactly that size, and as a
# scalable SVG that needs nothing from outside (no text, so no font; no linked
# file) and renders.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
need od coreutils
need rsvg-convert librsvg2-bin
[ $# -ge 3 ] || fail "usage: check_icons.sh HICOLOR_DIR \"SIZE...\" ENTRY..."
root=$1
sizes=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for entry in "$@"; do
  [ -f "$entry" ] || fail "$entry: no such file"
  icon=$(entry_value "$entry" Icon)
  [ -n "$icon" ] || fail "$entry: no Icon"
  for size in $sizes; do
    png=$root/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "$png: missing"
    actual=$(png_size "$png") || fail "$png: not a PNG"
    [ "$actual" = "$size $size" ] || fail "$png: $actual pixels, not $size x $size"
  done
  svg=$root/scalable/apps/$icon.svg
  [ -f "$svg" ] || fail "$svg: missing"
  if grep -Eq '<text|font-family|font:|@font-face' "$svg"; then
    fail "$svg: draws text, which needs a font the desktop may lack"
  fi
  if grep -Eq '<image|href="[^#]|url\([^#)]|@import' "$svg"; then
    fail "$svg: refers to something outside itself"
  fi
  rsvg-convert --width 48 --height 48 --output "$scratch/scalable.png" "$svg" ||
    fail "$svg: rsvg-convert cannot render it"
  [ "$(png_size "$scratch/scalable.png")" = "48 48" ] || fail "$svg: renders at the wrong size"
done
