#!/usr/bin/env bash
# Reruns beside a fresh run: pictovert-cli over the bench's 200 bitmaps of 640x480 into a new
# folder, again over the folder it filled (every output replaced), and again with -n (every output
# kept, which should cost a look-up per file rather than a conversion). Not a test: it prints
# the times and the ratios to the fresh run, nothing fails.
#
#   bench/rerun_keep.sh                 uses build/ (or $PICTOVERT_BUILD_DIR)
#   BENCH_RUNS=20 bench/rerun_keep.sh   more timed runs per case (default 10)
#
# The inputs are bench/run.sh's, made once into $PICTOVERT_BENCH_DIR (default /tmp/pictovert-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
work=${PICTOVERT_BENCH_DIR:-${TMPDIR:-/tmp}/pictovert-bench}
runs=${BENCH_RUNS:-10}
cli=${BENCH_CLI:-$build/cli/pictovert-cli}
command -v hyperfine >/dev/null || { echo "rerun_keep: hyperfine is missing" >&2; exit 1; }
if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target pictovert-cli -j 2
fi

mkdir -p "$work/batch"
if [ "$(find "$work/batch" -name '*.bmp' | wc -l)" -lt 200 ]; then
  echo "rerun_keep: making the 200 inputs of 640x480 (once)..." >&2
  seq -w 0 199 | xargs -P "$(nproc)" -I{} "$root/bench/photo.sh" 1{} 640x480 "$work/batch/{}.bmp"
fi
out=$(mktemp -d "${TMPDIR:-/var/tmp}/pictovert-rerun.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The mean wall time in seconds of one case; `prepare` runs before each timed run.
mean() {  # prepare, options...
  local prepare=$1
  shift
  hyperfine -N --style none --warmup 1 --runs "$runs" --prepare "$prepare" --export-csv "$out/t.csv" \
    "$cli --quiet -o $out/jpg $* $work/batch/" >/dev/null
  tail -1 "$out/t.csv" | cut -d, -f2
}

fresh=$(mean "bash -c 'rm -rf $out/jpg && mkdir $out/jpg'")
"$cli" --quiet -o "$out/jpg" "$work/batch/" >/dev/null
replacing=$(mean "true")
keeping=$(mean "true" -n)
awk -v f="$fresh" -v r="$replacing" -v k="$keeping" 'BEGIN {
  printf "200 bitmaps of 640x480, %s\n", "pictovert-cli -j default"
  printf "  fresh run into a new folder  %7.3f s\n", f
  printf "  rerun, every output replaced %7.3f s  %5.2fx fresh\n", r, r / f
  printf "  rerun -n, every output kept  %7.3f s  %5.2fx fresh\n", k, k / f
}'
