#!/usr/bin/env bash
# Installs what is missing, builds, and starts quilvaron with the given options.
# Without a desktop to draw on, it runs on a private X server.
#   scripts/run.sh [quilvaron options...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" >&2
program=$here/build/src/app/quilvaron
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  # One private folder per user, made once (mkdir -m fails on someone else's).
  XDG_RUNTIME_DIR=/tmp/quilvaron-runtime-$(id -u)
  [[ -d $XDG_RUNTIME_DIR && -O $XDG_RUNTIME_DIR ]] || mkdir -m 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  exec "$program" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
