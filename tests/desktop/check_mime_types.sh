#!/usr/bin/env bash
# check_mime_types.sh FILTER_HEADER METAINFO ENTRY...: the desktop entries
# offer to open exactly the media of the open-file dialog. Each extension of
# the dialog's media filter (kMediaFilesFilter) is mapped to its type with
# shared-mime-info's globs; each entry's MimeType list and the metainfo's
# mediatypes must be types or aliases the database knows, and name the same
# set of types, aliases resolved.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
[ $# -ge 3 ] || fail "usage: check_mime_types.sh FILTER_HEADER METAINFO ENTRY..."
header=$1
metainfo=$2
shift 2
mime_dir=${NIVARO_MIME_DIR:-/usr/share/mime}
for file in globs2 types aliases; do
  [ -f "$mime_dir/$file" ] || fail "$mime_dir/$file is missing (Debian package shared-mime-info)"
done

# Extensions of the dialog that the entries do not claim, and why.
declare -A unclaimed=(
  [dat]="shared-mime-info has no type for .dat: the name says nothing of the content"
  [mpga]="audio/mpeg is sound only: the entries would offer a panorama player for every MP3"
)
# Types that share a glob with a media type of the dialog but are no media,
# and why the entries do not claim them.
declare -A foreign=(
  [text/vnd.trolltech.linguist]="Qt Linguist's translation sources are *.ts too, beside MPEG transport streams"
)

# The string literals of kMediaFilesFilter, joined; the media filter is the
# part before the first ";;".
filter=$(awk '
  /kMediaFilesFilter\[\][[:space:]]*=/ { on = 1 }
  on {
    line = $0
    while (match(line, /"[^"]*"/)) {
      printf "%s", substr(line, RSTART + 1, RLENGTH - 2)
      line = substr(line, RSTART + RLENGTH)
    }
    if (line ~ /;[[:space:]]*$/) exit
  }' "$header")
extensions=$(grep -o '\*\.[A-Za-z0-9]\+' <<<"${filter%%;;*}" | cut -c3- | tr 'A-Z' 'a-z' | sort -u)
[ -n "$extensions" ] || fail "$header: no extensions found in kMediaFilesFilter"

canonical() {
  awk -v type="$1" '$1 == type { print $2; found = 1; exit } END { if (!found) print type }' \
    "$mime_dir/aliases"
}
known() {
  grep -qxF "$1" "$mime_dir/types" || awk -v type="$1" '$1 == type { found = 1 } END { exit !found }' \
    "$mime_dir/aliases"
}

required=()
foreign_seen=()
for ext in $extensions; do
  if [ -n "${unclaimed[$ext]+set}" ]; then
    continue
  fi
  types=$(awk -F: -v pattern="*.$ext" '$3 == pattern { print $2 }' "$mime_dir/globs2" | sort -u)
  [ -n "$types" ] || fail "*.$ext of the open dialog has no MIME type in shared-mime-info: claim it by another type or add it to the unclaimed list with the reason"
  for type in $types; do
    if [ -n "${foreign[$type]+set}" ]; then
      foreign_seen+=("$type")
      continue
    fi
    required+=("$(canonical "$type")")
  done
done
for type in "${!foreign[@]}"; do
  printf '%s\n' "${foreign_seen[@]}" | grep -qxF "$type" ||
    fail "$type is listed as foreign but no extension of the open dialog maps to it"
done
for ext in "${!unclaimed[@]}"; do
  grep -qx "$ext" <<<"$extensions" || fail "*.$ext is listed as unclaimed but is not in the open dialog's filter"
done
required_set=$(printf '%s\n' "${required[@]}" | sort -u)

# compare WHAT TYPE...: the types, known and resolved, are the required set.
compare() {
  local what=$1
  shift
  [ $# -gt 0 ] || fail "$what: no MIME types"
  local resolved=()
  for type in "$@"; do
    known "$type" || fail "$what: $type is not a type shared-mime-info knows"
    resolved+=("$(canonical "$type")")
  done
  local set missing extra
  set=$(printf '%s\n' "${resolved[@]}" | sort -u)
  missing=$(comm -23 <(echo "$required_set") <(echo "$set"))
  extra=$(comm -13 <(echo "$required_set") <(echo "$set"))
  [ -z "$missing" ] || fail "$what: lacks the type(s) of the open dialog's extensions: $(echo $missing)"
  [ -z "$extra" ] || fail "$what: names type(s) no extension of the open dialog has: $(echo $extra)"
}

for entry in "$@"; do
  [ -f "$entry" ] || fail "$entry: no such file"
  IFS=';' read -r -a listed <<<"$(entry_value "$entry" MimeType)"
  compare "$entry MimeType" "${listed[@]}"
done
[ -f "$metainfo" ] || fail "$metainfo: no such file"
mapfile -t provided < <(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo")
compare "$metainfo mediatypes" "${provided[@]}"
echo "extensions: $(echo $extensions); unclaimed: ${!unclaimed[*]}; types:"
echo $required_set
