#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the full build (application, tools, GUI and OpenGL tests under a real
#      X server: its own Xvfb when DISPLAY is unset; the GUI tests that move,
#      resize or maximise windows once more, each on a server of its own
#      with Openbox, their names ending in ".openbox");
#   2. the code below the windows again with AddressSanitizer and
#      UndefinedBehaviorSanitizer, and its tests;
#   3. the video job and the conversion library, whose threads meet in
#      every conversion, with ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIVARO_BUILD_DIR:-$root/build}
asan=${NIVARO_ASAN_BUILD_DIR:-$root/build-asan}
tsan=${NIVARO_TSAN_BUILD_DIR:-$root/build-tsan}
jobs=${NIVARO_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"

xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # A free display number, then our own X server for the GUI tests.
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
  # -noreset: by default the server resets whenever its last client leaves,
  # and a test connecting during that reset is refused.
  Xvfb "$display" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "test.sh: Xvfb did not start on $DISPLAY" >&2; exit 1; }
fi
# Qt wants a private runtime folder; CI machines have none.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/nivaro-runtime.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"

echo "== full build ($build)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build ($asan)"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DNIVARO_BUILD_GUI=OFF -DNIVARO_SANITIZE=ON -DNIVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$jobs"
# allocator_may_return_null: an absurd size must come back as a failed
# allocation, which the code handles, not end the test run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$asan" && ctest --output-on-failure -j "$jobs")

echo "== thread sanitizer build ($tsan)"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DNIVARO_BUILD_GUI=OFF -DNIVARO_TSAN=ON -DNIVARO_BUILD_BENCH=OFF >/dev/null
# tsan_tests: the test targets labelled tsan and the programs they run.
cmake --build "$tsan" -j "$jobs" --target tsan_tests
# The simulator's media, made by the full build with the same scripts: the
# instrumented simulator takes longer than the fixtures allow. Copied after
# the build, so the scripts find them newer than the simulator and keep them.
rm -rf "$tsan/test-media"
cp -r "$build/test-media" "$tsan/test-media"
# The suppressions name only what happens inside system libraries.
# die_after_fork=0: the child of a fork runs a program at once.
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tests/tsan.supp:die_after_fork=0:second_deadlock_stack=1}
# The tests labelled tsan, but not those labelled timing: their bounds on
# elapsed time measure the uninstrumented library.
(cd "$tsan" && ctest --output-on-failure -j "$jobs" -L tsan -LE timing)
