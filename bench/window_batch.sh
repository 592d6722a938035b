#!/usr/bin/env bash
# Benchmark of the window's batch beside pictovert-cli with the same number of jobs on the same
# files, in one run, under Xvfb; the largest pause of the window's event loop while its batch runs;
# and how long the window takes to appear with 10, 2,000 and 20,000 files on its command line.
# Not a test: nothing here fails a build.
#
#   bench/window_batch.sh              uses build/ (or $PICTOVERT_BUILD_DIR)
#   BENCH_RUNS=5 bench/window_batch.sh timed runs per batch (default 3)
#   BENCH_BEFORE=/path/to/pictovert    also probes and times the start-up of that (earlier) binary
#   BENCH_STARTUP_ONLY=1               only the start-up times
#
# Inputs: the 200 photo-like 640x480 bitmaps of bench/run.sh (made here the same way if missing)
# and 300 bitmaps of 1920x1080 (ten photo-like pictures, each under thirty names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
work=${PICTOVERT_BENCH_DIR:-${TMPDIR:-/tmp}/pictovert-bench}
runs=${BENCH_RUNS:-3}
cli=$build/cli/pictovert-cli
app=$build/app/pictovert
jobs=$(nproc)
for tool in Xvfb xdotool g++; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$work"
probe=$work/event_probe
if [ ! -x "$probe" ] || [ "$root/bench/event_probe.cpp" -nt "$probe" ]; then
  g++ -O2 -std=c++20 -o "$probe" "$root/bench/event_probe.cpp" -lxcb
fi

# ---- inputs ----
if [ ! -f "$work/batch/199.bmp" ]; then
  echo "bench: making the 200 inputs of 640x480 (once)..." >&2
  mkdir -p "$work/batch"
  seq -w 0 199 | xargs -P "$jobs" -I{} "$root/bench/photo.sh" 1{} 640x480 "$work/batch/{}.bmp"
fi
if [ ! -f "$work/hd/299.bmp" ]; then
  echo "bench: making the 300 inputs of 1920x1080 (once)..." >&2
  mkdir -p "$work/hd-unique" "$work/hd"
  seq 0 9 | xargs -P "$jobs" -I{} "$root/bench/photo.sh" 2{} 1920x1080 "$work/hd-unique/{}.bmp"
  for i in $(seq -w 0 299); do ln -f "$work/hd-unique/$((10#$i % 10)).bmp" "$work/hd/$i.bmp"; done
fi

# ---- a private display ----
tmp=$(mktemp -d /tmp/pictovert-wbench-XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; wait "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$tmp/display")
mkdir -p "$tmp/run" "$tmp/config" "$tmp/bin"
chmod 700 "$tmp/run"
readonly TITLE="Pictovert - Ver0\\.06"

now() { date +%s.%N; }
# Starts binary $1 with the files after it; sets $main to its window and $startup to the seconds
# until that window was visible.
start_program() {
  local binary=$1 start id
  shift
  cp "$binary" "$tmp/bin/pictovert"
  start=$(now)
  (cd "$tmp" && exec env XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/config" "$tmp/bin/pictovert" "$@" \
     >"$tmp/program.log" 2>&1) &
  program=$!
  pids+=($program)
  for _ in $(seq 60000); do
    id=$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.01
  done
  main=$id
  startup=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')
}
stop_program() {
  xdotool mousemove --window "$main" 300 230 click 1
  wait "$program" 2>/dev/null || true
}
# The newest modification time among the files of folder $1, in seconds.
newest() { find "$1" -type f -printf '%T@\n' | sort -n | tail -1; }

# One batch in the window: files $3..., destination $1; prints seconds from the click to the last
# file written, and (with $2 = probe) the probe's figures.
window_batch() {
  local out=$1 probing=$2 t0 box
  shift 2
  rm -rf "$out" && mkdir -p "$out"
  start_program "${batch_app:-$app}" "$@"
  xdotool mousemove --window "$main" 150 149 click 1
  xdotool key ctrl+a
  xdotool type --delay 5 -- "$out"
  xdotool key ctrl+a  # selected text: what the probe asks the window for
  sleep 0.5
  rm -f "$tmp/stop"
  if [ "$probing" = probe ]; then
    "$probe" "$tmp/stop" 120 >"$tmp/probe.txt" &
    probe_pid=$!
    sleep 0.3
  fi
  t0=$(now)
  xdotool mousemove --window "$main" 116 230 click 1
  for _ in $(seq 60000); do
    box=$(xdotool search --onlyvisible --name '^情報$' 2>/dev/null | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.02
  done
  touch "$tmp/stop"
  [ "$probing" = probe ] && wait "$probe_pid"
  awk -v a="$t0" -v b="$(newest "$out")" 'BEGIN { printf "%.3f", b - a }'
  xdotool key --window "$box" Return
  sleep 0.3
  stop_program
}
cli_batch() {
  local out=$1 t0
  shift
  rm -rf "$out" && mkdir -p "$out"
  t0=$(now)
  "$cli" -j "$jobs" -o "$out" "$@" 2>/dev/null
  awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "Pictovert window batch benchmark: $(date -u +%Y-%m-%dT%H:%MZ), $jobs cores, load $load_before before"
sets=(batch hd)
[ "${BENCH_STARTUP_ONLY:-0}" = 1 ] && sets=()
for set in "${sets[@]}"; do
  files=("$work/$set"/*.bmp)
  win=() cl=()
  "$cli" -j "$jobs" -o "$tmp/warm" "${files[@]}" 2>/dev/null || true  # the page cache, for both
  for ((r = 0; r < runs; r++)); do
    win+=($(window_batch "$tmp/w" none "${files[@]}"))
    cl+=($(cli_batch "$tmp/c" "${files[@]}"))
  done
  w=$(median "${win[@]}") c=$(median "${cl[@]}")
  [ "$(find "$tmp/w" -name '*.jpg' | wc -l)" = "${#files[@]}" ] || echo "  WARNING: the window wrote $(find "$tmp/w" -name '*.jpg' | wc -l) files"
  cmp -s "$tmp/w/$(basename "${files[0]}" .bmp).jpg" "$tmp/c/$(basename "${files[0]}" .bmp).jpg" && same=identical || same=DIFFERENT
  probe_line=$(window_batch "$tmp/w" probe "${files[@]}" >/dev/null; cat "$tmp/probe.txt")
  echo
  echo "${#files[@]} bitmaps of $(od -An -tu4 -j18 -N4 "${files[0]}" | tr -d ' ')x$(od -An -tu4 -j22 -N4 "${files[0]}" | tr -d ' '), $runs runs, median seconds (runs: window ${win[*]}; cli ${cl[*]})"
  printf '  %-40s %8s %10s\n' "" "s" "files/s"
  printf '  %-40s %8s %10.0f\n' "window, click to last file written" "$w" "$(awk -v n=${#files[@]} -v s="$w" 'BEGIN { print n / s }')"
  printf '  %-40s %8s %10.0f\n' "pictovert-cli -j $jobs" "$c" "$(awk -v n=${#files[@]} -v s="$c" 'BEGIN { print n / s }')"
  printf '  %-40s %8s  (goal at least 0.9)\n' "window throughput / cli throughput" "$(awk -v w="$w" -v c="$c" 'BEGIN { printf "%.2f", c / w }')"
  echo "  outputs of window and cli: $same"
  echo "  event-loop probe during the window's batch (ms): $probe_line"
  if [ -n "${BENCH_BEFORE:-}" ]; then
    before_line=$(batch_app=$BENCH_BEFORE window_batch "$tmp/w" probe "${files[@]}" >/dev/null; cat "$tmp/probe.txt")
    echo "  the same probe with the earlier binary (ms): $before_line"
  fi
done

echo
echo "window start-up with N files on the command line (seconds to a visible window, median of $runs)"
mkdir -p "$tmp/names"
names=()
for i in $(seq 0 19999); do printf -v name '%s/batch/%03d.bmp' "$work" $((i % 200)); names+=("$name"); done
for binary in "$app" ${BENCH_BEFORE:-}; do
  label=after; [ "$binary" = "$app" ] || label=before
  for n in 10 2000 20000; do
    # The earlier list measured every entry on every addition: 20,000 would take many minutes.
    [ "$label" = before ] && [ "$n" -gt 2000 ] && continue
    times=()
    for ((r = 0; r < runs; r++)); do
      start_program "$binary" "${names[@]:0:n}"
      times+=("$startup")
      stop_program
    done
    printf '  %-7s %6d files: %s s  (runs: %s)\n' "$label" "$n" "$(median "${times[@]}")" "${times[*]}"
  done
done
echo "load average after: $(cut -d' ' -f1 /proc/loadavg)"
