#!/bin/sh
# The program named by $1 loads no Qt library: ldd lists what the loader
# maps with it (a library through another included); the C library's
# presence shows the list was read.
set -eu
libraries=$(ldd "$1")
printf '%s\n' "$libraries"
case "$libraries" in *libc.so*) ;; *) echo "no C library listed: ldd read nothing" >&2; exit 1 ;; esac
if printf '%s\n' "$libraries" | grep -q 'libQt'; then
  echo "$1 loads Qt" >&2
  exit 1
fi
