#!/usr/bin/env bash
# Installs what is missing (the tests' tools too), builds, and runs every test through CTest; lists
# the skipped tests with their reasons at the end.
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
# CTest shows why a test was skipped only with -V: its results also go to a JUnit file, from which
# every skipped test is listed at the end with the reason it gave (GoogleTest's line after
# "Skipped", a script's "SKIP: ..." line).
results=$build/Testing/results.xml
rm -f "$results"
status=0
ctest --output-on-failure -j "$(nproc)" --output-junit "$results" "$@" || status=$?
if [ -f "$results" ]; then
  python3 - "$results" <<'PY'
import sys
import xml.etree.ElementTree as tree

def reason(case):
    skipped = case.find("skipped")
    output = (case.findtext("system-out") or "").splitlines()
    for i, line in enumerate(output):
        if line.startswith("SKIP: "):
            return line[len("SKIP: "):]
        if line.endswith(": Skipped") and i + 1 < len(output) and output[i + 1].strip():
            return output[i + 1].strip()
    return skipped.get("message", "") if skipped is not None else ""

cases = tree.parse(sys.argv[1]).getroot().iter("testcase")
# A script that exits 77 is "notrun"; a GoogleTest test that skipped (CTest finds "[  SKIPPED ]" in
# its output) is "run", with that line in its output.
skipped = [case for case in cases
           if case.find("skipped") is not None or case.get("status") == "notrun"
           or "\n[  SKIPPED ] " in "\n" + (case.findtext("system-out") or "")]
if skipped:
    print(f"\n{len(skipped)} test(s) skipped:")
    for case in skipped:
        print(f"  {case.get('name')}: {reason(case) or '(no reason given)'}")
PY
fi
exit "$status"
