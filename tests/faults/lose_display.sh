#!/bin/sh
# Runs nivaro-player on an X server of its own and takes the server away
# while the player plays a video or the converter window converts one.
#   lose_display.sh PLAYER play|convert VIDEO FOLDER WHEN
# FOLDER receives player.err (the player's standard error); for convert,
# FOLDER/out is the output folder the converter was set to. For play, WHEN
# is the seconds between the engine opening the video and the server's end.
# For convert, WHEN is the size in bytes the partial output has reached when
# the server goes: the player is held (SIGSTOP) at that point while the
# server ends and then let go, so the conversion is partway however fast
# the machine is. Prints "status N" (N > 128: a signal) and "ended within
# S s", or says what went wrong and exits 1.
set -u
player=$1 mode=$2 video=$3 folder=$4 when=$5

fail() { echo "$*"; [ -n "${server:-}" ] && kill "$server" 2>/dev/null; \
         [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null; exit 1; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  tries=$1; shift
  until "$@"; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1; sleep 0.1
  done
}

# A free display, picked by the server itself.
number_file=$folder/display
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
wait_for 100 test -s "$number_file" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$number_file")

ulimit -c 0  # a crash shows as its signal, without a core
if [ "$mode" = convert ]; then
  "$player" --converter "$video" 2>"$folder/player.err" &
else
  "$player" "$video" 2>"$folder/player.err" &
fi
pid=$!

engine_has_video() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "-> $video"; }
wait_for 300 engine_has_video || fail "the player never opened the video"

if [ "$mode" = convert ]; then
  window=$(xdotool search --sync --limit 1 --name '^Converter$') || fail "no converter window"
  writing() { ls -A "$folder/out" | grep -q '\.part-'; }
  # Start, at the middle of its button; a box (the preview not ready yet)
  # is closed with Return and Start is tried again.
  tries=0
  until writing; do
    tries=$((tries + 1)); [ "$tries" -le 10 ] || fail "the conversion never started"
    xdotool mousemove --window "$window" 540 57 click 1
    wait_for 30 writing || xdotool key Return
  done
fi

if [ "$mode" = convert ]; then
  partial_size() { find "$folder/out" -name '*.part-*' -printf '%s\n' 2>/dev/null | head -n 1; }
  grown() { size=$(partial_size); [ -n "$size" ] && [ "$size" -ge "$when" ]; }
  # Looked at every 10 ms: the conversion of a minute of video takes far
  # longer than that past any size it is held at here.
  tries=3000
  until grown; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || fail "the partial output never reached $when bytes"
    sleep 0.01
  done
  kill -STOP "$pid"
  grown || fail "the conversion ended before the player was held"
else
  sleep "$when"
fi
kill "$server"
wait "$server" 2>/dev/null
server=
[ "$mode" = convert ] && kill -CONT "$pid"
start=$(date +%s%N)
# The player must end by itself; after 10 s it is taken as hung.
gone() { ! kill -0 "$pid" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$pid/stat")" = Z ]; }
wait_for 100 gone || fail "the player did not end within 10 s"
wait "$pid"
status=$?
pid=
echo "status $status"
echo "ended within $(( ($(date +%s%N) - start) / 100000000 + 1 ))00 ms"
