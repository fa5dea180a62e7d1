#!/usr/bin/env bash
# check_versions.sh SOURCE_DIR NIVARO_CONVERT: every place that names the
# version agrees with what nivaro-convert --version says (the project's
# version): the player's caption, the manual pages, the package's changelog
# and the AppStream file's latest release.
set -uo pipefail
. "$(dirname "$0")/install_lib.sh"
[ $# -eq 2 ] || fail "usage: check_versions.sh SOURCE_DIR NIVARO_CONVERT"
source=$1
version=$("$2" --version | sed -n 's/^nivaro-convert \([0-9.]*\)$/\1/p')
[ -n "$version" ] || fail "nivaro-convert --version names no version"

expect() {  # expect WHAT FOUND
  [ "$2" = "$version" ] || fail "$1 says '$2', the programs say '$version'"
}
expect "the player's caption" \
  "$(sed -n 's/.*kProductText = "Nivaro Converter and Player V\([0-9.]*\)".*/\1/p' "$source/chrome/caption_dlg.cpp")"
for page in "$source"/docs/man/*.1; do
  expect "$(basename "$page")" "$(sed -n 's/^\.TH .* "Nivaro \([0-9.]*\)".*/\1/p' "$page")"
done
expect "the Debian changelog" "$(sed -n '1s/^nivaro (\([^)]*\)).*/\1/p' "$source/resources/debian/changelog")"
expect "the AppStream file's latest release" \
  "$(grep -o '<release version="[^"]*"' "$source/resources/desktop/org.nivaro.Player.metainfo.xml" |
     head -1 | sed 's/.*"\(.*\)"/\1/')"
echo "every place says $version"
