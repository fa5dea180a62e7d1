# Helpers shared by the desktop-integration checks (sourced, not run).

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# need TOOL PACKAGE: a missing tool is a failure that names its package.
need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"
}

# entry_value FILE KEY: the value of KEY in FILE's [Desktop Entry] group.
entry_value() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# png_size FILE: "WIDTH HEIGHT" from the PNG's header chunk; fails for a
# file that is not a PNG.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -N24 -v "$1" | tr -s ' \n' ' ')
  local b
  read -r -a b <<<"$bytes"
  [ "${#b[@]}" -eq 24 ] || return 1
  # Signature 137 "PNG" CR LF SUB LF, then the IHDR chunk's type.
  [ "${b[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || return 1
  [ "${b[*]:12:4}" = "73 72 68 82" ] || return 1
  echo "$(( (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19] ))" \
       "$(( (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23] ))"
}
