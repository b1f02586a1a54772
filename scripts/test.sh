#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a private X
# server (GUI, QML and GPU tests need one).
#   scripts/test.sh [build-dir] [extra cmake arguments...]
# QUILVARON_CTEST_ARGS adds arguments to ctest (e.g. "-L gui" or "-R Ring").
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
"$here/scripts/setup.sh" "$@"

runtime=$(mktemp -d /tmp/quilvaron-runtime-XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
# Only read by sanitizer builds.
export LSAN_OPTIONS=suppressions=$here/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No test may reach the user's sound server: the tests of the sound-server
# back end start private servers of their own (one per test process, stopped
# by its pid), and every other program run finds none and uses the model.
unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS PULSE_SERVER
# No session bus: the accessibility bridge that every shown widget wakes would
# otherwise reach a bus of the desktop's, or start one for the private X
# server, and wait on it.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/no-session-bus

# A private X server on a display number it picks itself (-displayfd), so that
# several runs side by side never share one. -noreset: without it the server
# resets whenever its last client leaves, and a test that connects during the
# reset fails to start.
mkfifo "$runtime/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$runtime"' EXIT
if ! read -r -t 30 display <"$runtime/display"; then
  cat "$runtime/xvfb.log" >&2
  echo "test: the X server did not start" >&2
  exit 1
fi
export DISPLAY=:$display

# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" ${QUILVARON_CTEST_ARGS:-}
