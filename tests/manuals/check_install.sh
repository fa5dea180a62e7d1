#!/usr/bin/env bash
# Installs the manuals component into a scratch prefix and checks what lands
# there: exactly the pages and completions of the given programs; pages
# gzipped at level 9 without name or time stamp, decompressing to their
# source and readable by man; completions that bash-completion's on-demand
# loader finds under the command's name.
#   check_install.sh CMAKE BUILD_DIR SOURCE_DIR MANDIR DATADIR PROGRAM...
set -uo pipefail
cmake=$1 build=$2 source=$3 mandir=$4 datadir=$5
shift 5
programs=("$@")
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "FAIL: $helpers is missing (Debian package bash-completion)"; exit 1; }
command -v man >/dev/null || { echo "FAIL: man is missing (Debian package man-db)"; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/nivaro-manuals-root.XXXXXX")
trap 'rm -rf "$root"' EXIT
"$cmake" --install "$build" --component manuals --prefix "$root" >/dev/null ||
  { echo "FAIL: cmake --install of the manuals component failed"; exit 1; }

completion_source() {
  case $1 in
    nivaro-convert) echo "$source/cli/nivaro-convert.bash-completion" ;;
    nivaro-player) echo "$source/app/nivaro-player.bash-completion" ;;
  esac
}

status=0
fail() { echo "FAIL: $*"; status=1; }

expected=$(for p in "${programs[@]}"; do
             echo "$mandir/man1/$p.1.gz"
             echo "$datadir/bash-completion/completions/$p"
           done | LC_ALL=C sort)
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] ||
  fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

for p in "${programs[@]}"; do
  page=$root/$mandir/man1/$p.1.gz
  completion=$root/$datadir/bash-completion/completions/$p
  if [ ! -f "$page" ] || [ ! -f "$completion" ]; then continue; fi
  for file in "$page" "$completion"; do
    mode=$(stat -c %a "$file")
    [ "$mode" = 644 ] || fail "$file has mode $mode, not 644"
  done

  # gzip header: flags (byte 3) without a stored name, time stamp (4-7)
  # zero, extra flags (8) 2 for the slowest, best compression.
  read -r -a header < <(od -An -tu1 -N10 "$page")
  [ "${header[3]}" = 0 ] || fail "$p.1.gz stores a file name (flags ${header[3]}): not gzip -n"
  [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ] ||
    fail "$p.1.gz stores a time stamp: not gzip -n"
  [ "${header[8]}" = 2 ] || fail "$p.1.gz was not compressed with -9 (extra flags ${header[8]})"
  gzip -dc "$page" | cmp -s - "$source/docs/man/$p.1" ||
    fail "$p.1.gz does not decompress to docs/man/$p.1"
  man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man cannot show $p.1.gz"

  cmp -s "$completion" "$(completion_source "$p")" ||
    fail "the installed completion of $p differs from its source"
  # bash-completion looks for a command's completion in the user's folder
  # first; point that folder at the scratch prefix.
  loaded=$(BASH_COMPLETION_USER_DIR=$root/$datadir/bash-completion bash --norc --noprofile -c "
             source $helpers
             __load_completion $p && complete -p $p") ||
    fail "bash-completion does not load a completion for $p"
  case $loaded in
    "complete -F _${p//-/_} $p") ;;
    *) fail "bash-completion loads '$loaded' for $p" ;;
  esac
done

[ $status = 0 ] && echo "ok: installed" "${programs[@]}"
exit $status
