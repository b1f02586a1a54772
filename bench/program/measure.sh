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
program=$build/src/app/quilvaron
seconds=${BENCH_SECONDS:-60}
warmup=${BENCH_WARMUP:-10}
rounds=${BENCH_ROUNDS:-3}
all_modes="playing server silent notch windowed fake-audio"
modes=${BENCH_MODES:-$all_modes}

if [[ ! -x $program ]]; then
  echo "measure: $program is missing; build first (scripts/setup.sh)" >&2
  exit 1
fi
if ((warmup >= seconds)); then
  echo "measure: BENCH_WARMUP ($warmup) must be shorter than the run ($seconds s)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/quilvaron-measure-XXXXXX)
chmod 700 "$work"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 30 display <"$work/display" || { cat "$work/xvfb.log" >&2; echo "measure: no X server" >&2; exit 1; }

ticks=$(getconf CLK_TCK)

# utime + stime of the whole process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Context switches of every thread, voluntary and not.
switches()
{
  local total=0 file n
  for file in /proc/"$1"/task/*/status; do
    n=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print s + 0 }' "$file" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}

status_field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

mode_args()
{
  case $1 in
    playing | server | silent | fake-audio) ;;
    notch) echo --fake-notch ;;
    windowed) echo --windowed ;;
    *) echo "measure: unknown mode $1" >&2; exit 1 ;;
  esac
}

# One run; prints "cpu_percent wakeups_per_second threads rss_kb".
run_once()
{
  local mode=$1 home=$work/home-$mode-$2
  mkdir -p "$home/config/Veltragonics" "$home/cache" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  # A user who has been through the welcome window: the run measures the
  # menu bar, not the onboarding window's animation (BENCH_WELCOME=1 keeps it).
  if [[ ${BENCH_WELCOME:-0} != 1 ]]; then
    printf '[app]\nwelcomeAtStartup=false\nwelcomeShown=true\n' >"$home/config/Veltragonics/quilvaron.conf"
  fi
  local -a env=(DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$home/config"
                XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime")
  [[ $mode == silent ]] && env+=(QUILVARON_SILENT_WORLD=1)
  local server=
  if [[ $mode == server ]]; then
    mkdir -p "$home/pulse"; chmod 700 "$home/pulse"
    XDG_RUNTIME_DIR="$home/pulse" HOME="$home/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
      --disallow-exit --use-pid-file=no -L "module-native-protocol-unix socket=$home/pulse/native" \
      -L "module-null-sink sink_name=bench rate=48000" -L "module-sine sink=bench frequency=440" \
      >"$home/pulse.log" 2>&1 &
    server=$!
    env+=(PULSE_SERVER="unix:$home/pulse/native" QUILVARON_AUDIO=server)
    for _ in $(seq 100); do PULSE_SERVER="unix:$home/pulse/native" pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  else
    env+=(QUILVARON_AUDIO=model)
  fi
  [[ $mode == fake-audio ]] && env+=(QUILVARON_FAKE_AUDIO=1)
  # shellcheck disable=SC2046
  env "${env[@]}" "$program" $(mode_args "$mode") >"$home/log" 2>&1 &
  local pid=$!
  sleep "$warmup"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "measure: the program ended early in mode $mode:" >&2
    cat "$home/log" >&2
    exit 1
  fi
  local cpu0 sw0 cpu1 sw1 threads rss
  cpu0=$(cpu_ticks "$pid"); sw0=$(switches "$pid")
  sleep $((seconds - warmup))
  cpu1=$(cpu_ticks "$pid"); sw1=$(switches "$pid")
  threads=$(status_field "$pid" Threads); rss=$(status_field "$pid" VmRSS)
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
  if [[ -n $server ]]; then kill "$server"; wait "$server" 2>/dev/null || true; fi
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
