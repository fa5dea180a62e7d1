#!/usr/bin/env bash
# check_debian_package.sh BUILD_DIR SIM_MEDIA_DIR: builds the Debian package
# with CPack, has lintian check it (no errors), unpacks it into a temporary
# root with dpkg -x and converts a camera photo with the nivaro-convert
# found there.
set -uo pipefail
. "$(dirname "$0")/install_lib.sh"
need cpack cmake
need dpkg-shlibdeps dpkg-dev
need lintian lintian
[ $# -eq 2 ] || fail "usage: check_debian_package.sh BUILD_DIR SIM_MEDIA_DIR"
build=$1
media=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package=$(ls "$work"/package/*.deb 2>/dev/null | head -1)
[ -n "$package" ] || fail "no .deb was made"

depends=$(dpkg-deb -f "$package" Depends)
for library in libavcodec libqt6core6 libvlc5 libmediainfo0v5; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Errors fail; warnings are shown.
lintian --no-tag-display-limit "$package" >"$work/lintian.log" 2>&1
grep -v "running with root privileges" "$work/lintian.log" >&2
! grep -q "^E: " "$work/lintian.log" || fail "lintian reports errors"

root=$work/root
dpkg -x "$package" "$root" || fail "dpkg -x failed"
mkdir "$work/out"
converts_photo "$root/usr/bin/nivaro-convert" "$media/converter_dual_0.jpg" "$work/out" >/dev/null
[ -f "$root/usr/share/doc/nivaro/copyright" ] || fail "no copyright file"
echo "$(basename "$package") passes lintian and converts from $root"
