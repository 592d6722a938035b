#!/usr/bin/env bash
# Installs what is missing (the tests' tools too), builds, and runs every test through CTest.
# ./test.sh --sanitize does the same in build-asan/, with the address and undefined-behaviour
# sanitizers compiled into the program and every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=$root/build
cmake_args=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build=$root/build-asan
  cmake_args=(-DPICTOVERT_SANITIZE=ON)
  # Leaks are findings, except the named ones of the system libraries under the window tests.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
"$root/scripts/install-deps.sh" --tests
PICTOVERT_BUILD_DIR=$build "$root/scripts/build.sh" -DPICTOVERT_BUILD_TESTS=ON "${cmake_args[@]}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
