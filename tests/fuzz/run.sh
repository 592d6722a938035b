#!/usr/bin/env bash
# Fuzzes the whole conversion (bitmap reader and JPEG encoder) for SECONDS seconds with one worker,
# under the address and undefined-behaviour sanitizers, and leaves everything in OUTDIR:
#   corpus/    inputs that reached new code; kept, so the next run goes on where this one stopped
#   seeds/     the seed corpus, written afresh each time by the test suite's bitmap builder
#   findings/  one file per crash, sanitizer report, leak, hang or oversized allocation
#   fuzz.log   libFuzzer's output of every run, appended
# Usage: tests/fuzz/run.sh SECONDS [OUTDIR [LIBFUZZER-OPTION...]]   (OUTDIR defaults to build-fuzz/out)
#   e.g. tests/fuzz/run.sh 600 build-fuzz/out -len_control=0 -max_len=400000   for long inputs at once
# Replay one finding: build-fuzz/tests/fuzz/pictovert-fuzz-convert FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:?usage: tests/fuzz/run.sh SECONDS [OUTDIR]}
out=$(mkdir -p "${2:-$root/build-fuzz/out}" && cd "${2:-$root/build-fuzz/out}" && pwd)
shift $(($# < 2 ? $# : 2))
build=${PICTOVERT_FUZZ_BUILD_DIR:-$root/build-fuzz}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPICTOVERT_FUZZ=ON -DPICTOVERT_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target pictovert-fuzz-convert pictovert-fuzz-seeds -j 2

mkdir -p "$out/corpus" "$out/seeds" "$out/findings"
rm -f "$out/seeds"/*.bmp
"$build/tests/fuzz/pictovert-fuzz-seeds" "$out/seeds"

# Each input may allocate at most 64 MiB at once: the target refuses pictures above a megapixel, so
# a larger block is memory the file cannot justify. Leaks count as findings.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "== $(date -u +%FT%TZ) fuzzing for ${seconds}s" >>"$out/fuzz.log"
logStart=$(($(wc -l <"$out/fuzz.log") + 1))
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
status=0
"$build/tests/fuzz/pictovert-fuzz-convert" "$out/corpus" "$out/seeds" \
  -dict="$root/tests/fuzz/bmp.dict" \
  -max_total_time="$seconds" -max_len=65536 -timeout=30 \
  -rss_limit_mb=2048 -malloc_limit_mb=64 \
  -use_value_profile=1 -print_final_stats=1 \
  -artifact_prefix="$out/findings/" "$@" >>"$out/fuzz.log" 2>&1 || status=$?

# The closing figures: the last status line and the final statistics.
tail -n +"$logStart" "$out/fuzz.log" | grep -E '^#[0-9]+' | tail -n 1 || true
tail -n +"$logStart" "$out/fuzz.log" | grep -E '^stat::' || true
findings=$(find "$out/findings" -type f -newer "$marker" | wc -l)
echo "new findings: $findings in $out/findings (fuzzer status $status)"
[ "$status" -eq 0 ] && [ "$findings" -eq 0 ]
