#!/usr/bin/env bash
# Checks a manual page against a program's options: its SYNOPSIS names
# exactly the long options listed for the program, and its OPTIONS section
# describes each.
#   check_synopsis.sh PAGE OPTIONS_FILE   (a line "program --opt ..." a program)
#   check_synopsis.sh PAGE --help-of EXECUTABLE   (options of its --help text)
set -uo pipefail
page=$1
program=$(basename "$page" .1)
command -v man >/dev/null || { echo "FAIL: man is missing (Debian package man-db)"; exit 1; }

long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }

if [ "$2" = --help-of ]; then
  help=$("$3" --help) || { echo "FAIL: $3 --help failed"; exit 1; }
  expected=$(long_options <<<"$help")
else
  expected=$(sed -n "s/^$program //p" "$2" | long_options)
fi
[ -n "$expected" ] || { echo "FAIL: no options listed for $program"; exit 1; }

# The page as a reader sees it, plain text without hyphenation.
text=$(MANWIDTH=1000 LC_ALL=C.UTF-8 man -E ascii -l "$page" | sed 's/.\x08//g') ||
  { echo "FAIL: man cannot format $page"; exit 1; }
section() { awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' <<<"$text"; }
synopsis=$(section SYNOPSIS | long_options)

status=0
missing=$(comm -23 <(echo "$expected") <(echo "$synopsis"))
extra=$(comm -13 <(echo "$expected") <(echo "$synopsis"))
[ -z "$missing" ] || { echo "FAIL: SYNOPSIS lacks:" "${missing//$'\n'/ }"; status=1; }
[ -z "$extra" ] || { echo "FAIL: SYNOPSIS names options the program does not list:" "${extra//$'\n'/ }"; status=1; }

# An option is described when a line of OPTIONS starts with it.
options_section=$(section OPTIONS)
for option in $expected; do
  grep -qE -- "^ +$option( |$)" <<<"$options_section" ||
    { echo "FAIL: OPTIONS does not describe $option"; status=1; }
done

[ $status = 0 ] && echo "ok: $page names and describes" "${expected//$'\n'/ }"
exit $status
