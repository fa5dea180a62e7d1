# Shared by the installation tests: failing with a reason, and tools that
# must be there.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# need TOOL PACKAGE: the Debian package that brings a missing tool.
need() {
  command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2; scripts/install-deps.sh installs it)"
}
# The run path of an ELF file, as the dynamic section records it.
run_path_of() {
  readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'
}
# converts_photo PROGRAM PHOTO FOLDER: the program stitches the camera photo
# into a panorama in FOLDER, and it is a complete JPEG.
converts_photo() {
  local output
  output=$("$1" --output-dir "$3" "$2") || fail "$1 could not convert $2"
  [ -s "$output" ] || fail "$1 printed $output, which is not there"
  [ "$(tail -c 2 "$output" | od -An -tx1 | tr -d ' \n')" = "ffd9" ] || fail "$output is not a complete JPEG"
  echo "$output"
}
