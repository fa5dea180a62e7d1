#!/usr/bin/env bash
# Runs a command on its own X server with the Openbox window manager:
#   with_window_manager.sh COMMAND [ARG...]
# The GUI tests registered WINDOW_MANAGER run through this a second time
# (ctest names ending in ".openbox"), so moves, resizes, maximising and full
# screen are tried with a manager that carries them out as well as on the
# bare server of the first run. Each run has its own server, so these runs
# need not be serial. Listing the tests needs no server.
set -euo pipefail

for argument in "$@"; do
  [ "$argument" = "--gtest_list_tests" ] && exec "$@"
done

for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with_window_manager.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/nivaro-wm.XXXXXX)
xvfb_pid=
openbox_pid=
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server takes a free display number itself and writes it
# once it accepts connections, so parallel runs never race for a number.
# -noreset: no reset when the last client leaves (a client connecting
# during one is refused).
mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/display" || { echo "with_window_manager.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"

# The user's own Openbox settings stay out of it.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!

# Openbox has taken the screen once the root window names its check
# window and that window names itself (EWMH).
manager_ready() {
  local root check
  root=$(xprop -root -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  check=${root##* }
  [[ $check == 0x* ]] || return 1
  [ "$(xprop -id "$check" -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed 's/.* //')" = "$check" ]
}
for _ in $(seq 1 300); do
  manager_ready && break
  kill -0 "$openbox_pid" 2>/dev/null || break
  sleep 0.05
done
manager_ready || { echo "with_window_manager.sh: openbox did not take the screen" >&2; cat "$work/openbox.log" >&2; exit 1; }

status=0
"$@" || status=$?
exit "$status"
