#!/usr/bin/env bash
# check_install.sh BUILD_DIR DATADIR SOURCE_DIR: installing the build's
# "desktop" component into an empty prefix gives exactly the entries, the
# metainfo and the icon tree of SOURCE_DIR, byte for byte, where the desktop
# looks for them, and nothing else.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
need cmake cmake
[ $# -eq 3 ] || fail "usage: check_install.sh BUILD_DIR DATADIR SOURCE_DIR"
build=$1
datadir=$2
source=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

env -u DESTDIR cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null ||
  fail "cmake --install failed"
[ -n "$(find "$prefix" -type f)" ] ||
  fail "nothing installed: does the top-level CMakeLists.txt include cmake/InstallDesktop.cmake?"

expected=$(
  cd "$source" || exit 1
  for entry in *.desktop; do echo "$datadir/applications/$entry"; done
  for metainfo in *.metainfo.xml; do echo "$datadir/metainfo/$metainfo"; done
  find icons -type f | sed "s:^:$datadir/:"
)
installed=$(cd "$prefix" && find . -type f | cut -c3-)
diff <(sort <<<"$expected") <(sort <<<"$installed") >&2 ||
  fail "installed files (+) differ from the expected ones (-)"

while read -r path; do
  case $path in
    */applications/*) origin=$source/${path##*/} ;;
    */metainfo/*) origin=$source/${path##*/} ;;
    *) origin=$source/${path#"$datadir/"} ;;
  esac
  cmp -s "$origin" "$prefix/$path" || fail "$path differs from $origin"
  [ "$(stat -c %a "$prefix/$path")" = 644 ] || fail "$path: mode $(stat -c %a "$prefix/$path"), not 644"
done <<<"$expected"

# The software centre starts the application through the metainfo's
# launchables: each names an installed entry, and every entry is one.
launchables=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
  "$prefix/$datadir"/metainfo/*.metainfo.xml | sort)
entries=$(cd "$prefix/$datadir/applications" && ls -- *.desktop | sort)
[ "$launchables" = "$entries" ] ||
  fail "metainfo launchables ($(echo $launchables)) are not the installed entries ($(echo $entries))"
