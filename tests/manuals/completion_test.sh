#!/usr/bin/env bash
# Drives the bash completions of nivaro-convert and nivaro-player as bash
# does on TAB (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT) and compares
# COMPREPLY with a table of cases, in a folder of sample files.
#   completion_test.sh plain|bash-completion CONVERT_COMPLETION PLAYER_COMPLETION
# plain: bash alone; bash-completion: with its helpers loaded first, which
# narrow file names to the media each program opens.
set -uo pipefail
mode=$1
convert_completion=$(realpath "$2")
player_completion=$(realpath "$3")
helpers=/usr/share/bash-completion/bash_completion

case $mode in
  bash-completion)
    [ -r "$helpers" ] || { echo "FAIL: $helpers is missing (Debian package bash-completion)"; exit 1; }
    # shellcheck source=/dev/null
    source "$helpers" ;;
  plain)
    if declare -F _filedir >/dev/null; then
      echo "FAIL: bash-completion's helpers are loaded already; plain mode cannot be tested"
      exit 1
    fi ;;
  *) echo "usage: $0 plain|bash-completion CONVERT_COMPLETION PLAYER_COMPLETION"; exit 2 ;;
esac
for file in "$convert_completion" "$player_completion"; do
  # shellcheck source=/dev/null
  source "$file" || { echo "FAIL: $file does not load"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nivaro-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir clips 'out dir'
touch a.mp4 B.MP4 clip.mov photo.jpg still.bmp notes.txt

# The completion function bash would call for a command.
function_for() {
  local spec
  spec=$(complete -p "$1" 2>/dev/null) || return 1
  [[ $spec =~ -F\ ([^ ]+) ]] && echo "${BASH_REMATCH[1]}"
}

# Completes LINE with the cursor at its end; prints COMPREPLY sorted, joined by ",".
complete_line() {
  local line=$1 function
  local -a words
  read -ra words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  function=$(function_for "${words[0]}") || { echo "<no completion for ${words[0]}>"; return; }
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort -u | paste -sd,
}

# What each kind of completion offers in the sample folder; a case's
# expectation "@name" stands for one of these.
declare -A sets=(
  [all]='B.MP4,a.mp4,clip.mov,clips,notes.txt,out dir,photo.jpg,still.bmp'
  [dirs]='clips,out dir'
  [first_options]='--,--end,--help,--info,--jobs,--no-progress,--orient,--output-dir,--quality,--rotation,--start,--version'
  [later_options]='--,--end,--jobs,--no-progress,--orient,--output-dir,--quality,--rotation,--start'
)
if [ "$mode" = bash-completion ]; then
  sets[camera]='B.MP4,a.mp4,clip.mov,clips,out dir,photo.jpg'
  sets[media]='B.MP4,a.mp4,clip.mov,clips,out dir,photo.jpg,still.bmp'
  sets[n_files]=''
else
  sets[camera]=${sets[all]} sets[media]=${sets[all]} sets[n_files]='notes.txt'
fi

failures=0
# command line (cursor at its end) | expected COMPREPLY, sorted
while IFS='|' read -r line expected; do
  [[ -z $line || $line == '#'* ]] && continue
  [[ $expected == @* ]] && expected=${sets[${expected#@}]}
  expected=$(tr ',' '\n' <<<"$expected" | LC_ALL=C sort -u | paste -sd,)
  actual=$(complete_line "$line")
  if [ "$actual" = "$expected" ]; then
    echo "ok   [$line]"
  else
    echo "FAIL [$line]: expected '$expected', got '$actual'"
    failures=$((failures + 1))
  fi
done <<'CASES'
nivaro-convert --qu|--quality
nivaro-convert --|@first_options
nivaro-convert a.mp4 --|@later_options
nivaro-convert --quality |low,medium,high
nivaro-convert --quality m|medium
nivaro-convert --rotation |0,90,180,270
nivaro-convert --rotation 9|90
nivaro-convert --output-dir |@dirs
nivaro-convert --output-dir o|out dir
nivaro-convert --start |
nivaro-convert --start 10 --end |
nivaro-convert --jobs |
nivaro-convert --orient |
nivaro-convert --orient -30,0,4 |@camera
nivaro-convert --or|--orient
nivaro-convert |@camera
nivaro-convert --quality high --rotation 90 |@camera
nivaro-convert --output-dir clips p|photo.jpg
nivaro-convert n|@n_files
nivaro-convert -- --q|
nivaro-convert -- |@camera
nivaro-convert --info |@all
nivaro-convert --info a.mp4 n|notes.txt
nivaro-convert --info --|
nivaro-convert --help |
nivaro-convert --version --|
nivaro-player --|--converter,--help,--version
nivaro-player --c|--converter
nivaro-player |@media
nivaro-player st|still.bmp
nivaro-player --converter |@media
nivaro-player --converter a.mp4 |
nivaro-player a.mp4 |
nivaro-player a.mp4 --|
nivaro-player --help |
CASES

echo "$mode: $failures failing case(s)"
[ $failures = 0 ]
