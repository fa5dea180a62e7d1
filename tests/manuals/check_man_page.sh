#!/usr/bin/env bash
# Lints a manual page as Debian's tools read it: man (as lintian runs it),
# groff with every warning, mandoc when it is installed, and lexgrog for the
# NAME line that apropos and whatis index.
#   check_man_page.sh PAGE
set -uo pipefail
page=$1
name=$(basename "$page" .1)
status=0

need() {  # command, Debian package
  command -v "$1" >/dev/null ||
    { echo "FAIL: $1 is missing (Debian package $2)"; exit 1; }
}
need man man-db
need lexgrog man-db
need groff groff-base

# Runs a checker; a failure, or any message on the stream it reports on
# (stderr, or stdout for mandoc's lint), is a fault.
check() {
  local label=$1 stream=$2; shift 2
  local errors failed=0
  if [ "$stream" = stdout ]; then
    errors=$("$@" 2>&1) || failed=1
  else
    errors=$("$@" 2>&1 >/dev/null) || failed=1
  fi
  if [ $failed = 1 ] || [ -n "$errors" ]; then
    echo "FAIL: $label:"
    echo "$errors"
    status=1
  fi
}

check "man --warnings" stderr env LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$page"
check "groff -ww" stderr groff -man -ww -z "$page"
if command -v mandoc >/dev/null; then
  check "mandoc -Tlint" stdout mandoc -Tlint -Wstyle "$page"
else
  echo "note: mandoc not installed (Debian package mandoc): its lint was not run"
fi

whatis=$(lexgrog "$page") ||
  { echo "FAIL: lexgrog finds no NAME line: $whatis"; status=1; }
case $whatis in
  *"\"$name - "*) ;;
  *) echo "FAIL: the NAME line does not name $name: $whatis"; status=1 ;;
esac

# The title line names the page and its section.
upper=$(tr '[:lower:]' '[:upper:]' <<<"$name")
grep -Eq "^\.TH \"?${upper//-/\\\\-}\"? 1 " "$page" ||
  { echo "FAIL: no '.TH $upper 1' title line"; status=1; }

[ $status = 0 ] && echo "ok: $page"
exit $status
