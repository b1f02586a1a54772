#!/usr/bin/env bash
# Whether the running program's memory stays flat: it runs quilvaron in one
# mode (default "playing") for BENCH_MINUTES minutes (default 10) on a private
# X server, prints its resident memory each minute, and ends with the growth
# from the end of the first minute to the last.
#   bench/program/memory.sh [build-dir]
# BENCH_MODE picks the mode (see measure.sh).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
minutes=${BENCH_MINUTES:-10}
mode=${BENCH_MODE:-playing}

# shellcheck source=bench/program/lib.sh
source "$here/bench/program/lib.sh"

start_program "$mode" memory
echo "quilvaron, whole program, mode $mode: resident memory each minute"
first=
for ((minute = 1; minute <= minutes; ++minute)); do
  sleep 60
  expect_running
  rss=$(status_field "$pid" VmRSS)
  [[ -z $first ]] && first=$rss
  printf 'minute %3d  %8.1f MB\n' "$minute" "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')"
done
stop_program
awk -v a="$first" -v b="$rss" 'BEGIN { printf "growth after the first minute: %.1f MB (%.1f %%)\n", (b - a) / 1024, 100 * (b - a) / a }'
