# Shared by the whole-program benchmarks: a private X server, the program
# started in one of its modes with folders of its own, and readings from /proc.
# Expects $here (the source tree) and $build; sets $program, $work, $display.

program=$build/src/app/quilvaron
if [[ ! -x $program ]]; then
  echo "${0##*/}: $program is missing; build first (scripts/setup.sh)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/quilvaron-bench-XXXXXX)
chmod 700 "$work"
mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'stop_program; kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 30 display <"$work/display" || { cat "$work/xvfb.log" >&2; echo "${0##*/}: no X server" >&2; exit 1; }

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
    *) echo "${0##*/}: unknown mode $1" >&2; exit 1 ;;
  esac
}

# Starts the program in a mode with a home of its own (named by the mode and
# a tag); sets $pid, $home and, in mode "server", $server.
pid= server= home=
start_program()
{
  local mode=$1
  home=$work/home-$mode-$2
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
  server=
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
  pid=$!
}

# Ends early with the program's log when it is no longer running.
expect_running()
{
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "${0##*/}: the program ended early:" >&2
    cat "$home/log" >&2
    exit 1
  fi
}

stop_program()
{
  if [[ -n $pid ]]; then kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; fi
  if [[ -n $server ]]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
  pid= server=
}
