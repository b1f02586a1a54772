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
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
# Only read by sanitizer builds.
export LSAN_OPTIONS=suppressions=$here/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset DISPLAY WAYLAND_DISPLAY

# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" ${QUILVARON_CTEST_ARGS:-}
