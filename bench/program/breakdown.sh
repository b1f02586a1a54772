#!/usr/bin/env bash
# Where the running program's resident memory goes: it starts quilvaron on a
# private X server in one mode (default "playing", see measure.sh), waits
# BENCH_SECONDS (default 15, past the launch splash) and prints its resident,
# proportional and private dirty memory, the mappings that hold the most of
# it, and its threads by name.
#   bench/program/breakdown.sh [build-dir]
# Resident memory counts the pages of shared libraries that other processes
# map too; the proportional share divides those among them, and the private
# dirty pages are the program's own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
seconds=${BENCH_SECONDS:-15}
mode=${BENCH_MODE:-playing}

# shellcheck source=bench/program/lib.sh
source "$here/bench/program/lib.sh"

start_program "$mode" breakdown
sleep "$seconds"
expect_running
echo "quilvaron, whole program, mode $mode, after $seconds s (kB)"
awk '/^(Rss|Pss|Private_Dirty|Private_Clean|Shared_Clean|Anonymous):/ { printf "%-14s %8d\n", $1, $2 }' \
  "/proc/$pid/smaps_rollup"
echo "threads        $(status_field "$pid" Threads)"
echo
printf '%8s %8s %13s  %s\n' rss pss private_dirty mapping
awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6; if (name == "") name = "[anonymous]"; sub(/.*\//, "", name) }
     /^Rss:/ { rss[name] += $2 } /^Pss:/ { pss[name] += $2 } /^Private_Dirty:/ { dirty[name] += $2 }
     END { for (n in rss) if (rss[n] >= 1024) printf "%8d %8d %13d  %s\n", rss[n], pss[n], dirty[n], n }' \
  "/proc/$pid/smaps" | sort -rn
echo
echo "threads by name:"
cat /proc/"$pid"/task/*/comm | sort | uniq -c | sort -rn
stop_program
