#!/usr/bin/env bash
# Measures the whole running program: it starts quilvaron on a private X
# server in each mode below, lets it run, and prints what it costs from
# second BENCH_WARMUP to second BENCH_SECONDS: the share of one core, wake-ups a second
# (context switches of all its threads, from /proc), its threads and its
# resident memory. Every mode runs ROUNDS times; the table shows medians.
#   bench/program/measure.sh [build-dir]
# BENCH_SECONDS (default 60), BENCH_WARMUP (10) and BENCH_ROUNDS (3) come from
# the environment; BENCH_MODES picks some of the modes by name (e.g.
# BENCH_MODES="playing silent"). The mode "server" captures from a private
# sound server (pulseaudio with a null sink that module-sine plays a tone
# into), to compare with "playing", the modelled world.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
seconds=${BENCH_SECONDS:-60}
warmup=${BENCH_WARMUP:-10}
rounds=${BENCH_ROUNDS:-3}
all_modes="playing server silent notch windowed fake-audio"
modes=${BENCH_MODES:-$all_modes}

if ((warmup >= seconds)); then
  echo "measure: BENCH_WARMUP ($warmup) must be shorter than the run ($seconds s)" >&2
  exit 1
fi

# shellcheck source=bench/program/lib.sh
source "$here/bench/program/lib.sh"

# One run; prints "cpu_percent wakeups_per_second threads rss_kb".
run_once()
{
  start_program "$1" "$2"
  sleep "$warmup"
  expect_running
  local cpu0 sw0 cpu1 sw1 threads rss
  cpu0=$(cpu_ticks "$pid"); sw0=$(switches "$pid")
  sleep $((seconds - warmup))
  cpu1=$(cpu_ticks "$pid"); sw1=$(switches "$pid")
  threads=$(status_field "$pid" Threads); rss=$(status_field "$pid" VmRSS)
  stop_program
  awk -v c=$((cpu1 - cpu0)) -v s=$((sw1 - sw0)) -v t="$ticks" -v d=$((seconds - warmup)) -v n="$threads" -v r="$rss" \
    'BEGIN { printf "%.2f %.0f %d %d\n", 100 * c / t / d, s / d, n, r }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "quilvaron, whole program: seconds $warmup to $seconds, medians of $rounds rounds"
printf '%-11s %8s %12s %8s %9s\n' mode "cpu %" "wake-ups/s" threads "rss MB"
for mode in $modes; do
  : >"$work/results"
  for ((round = 1; round <= rounds; ++round)); do
    run_once "$mode" "$round" >>"$work/results"
  done
  cpu=$(awk '{ print $1 }' "$work/results" | median)
  wakeups=$(awk '{ print $2 }' "$work/results" | median)
  threads=$(awk '{ print $3 }' "$work/results" | median)
  rss=$(awk '{ print $4 }' "$work/results" | median)
  printf '%-11s %8.2f %12.0f %8d %9.1f\n' "$mode" "$cpu" "$wakeups" "$threads" "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')"
done
