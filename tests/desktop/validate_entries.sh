#!/usr/bin/env bash
# validate_entries.sh ENTRY...: desktop-file-validate has nothing to say
# about any entry: no error, no warning, no hint.
set -uo pipefail
. "$(dirname "$0")/desktop_lib.sh"
need desktop-file-validate desktop-file-utils
[ $# -gt 0 ] || fail "usage: validate_entries.sh ENTRY..."
for entry in "$@"; do
  [ -f "$entry" ] || fail "$entry: no such file"
  output=$(desktop-file-validate "$entry" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ -n "$output" ]; then
    echo "$output" >&2
    fail "$entry: desktop-file-validate reports the above (exit status $status)"
  fi
done
