#!/usr/bin/env bash
# Planning a batch of many entries that all take one name, beside as many entries with names of
# their own (see bench/plan_names.cpp). Not a test: it prints times, nothing fails.
#
#   bench/plan_names.sh            200,000 entries each; uses build/ (or $PICTOVERT_BUILD_DIR)
#   BENCH_ENTRIES=20000 bench/plan_names.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
entries=${BENCH_ENTRIES:-200000}
for lib in batch convert platform; do
  [ -f "$build/$lib/libpictovert_$lib.a" ] || cmake --build "$build" --target "pictovert_$lib"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/pictovert-plan.XXXXXX")
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -I"$root" -o "$work/plan_names" "$root/bench/plan_names.cpp" \
  "$build/batch/libpictovert_batch.a" "$build/convert/libpictovert_convert.a" \
  "$build/platform/libpictovert_platform.a" -ljpeg -pthread
"$work/plan_names" "$work" "$entries"
