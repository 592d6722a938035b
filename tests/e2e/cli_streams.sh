#!/usr/bin/env bash
# pictovert-cli reading its list as a stream: the first files convert while a producer is still
# writing the list, and an endless or broken list is refused in bounded memory, with exit status 2
# when nothing was converted yet and 1 when files were (they stay).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"

e2e_setup cli_streams
cli=$PICTOVERT_BINARY_DIR/cli/pictovert-cli
export LC_ALL=C  # the program's messages are read in English
in=$E2E_TMP/in
mkdir -p "$in"
convert -size 30x20 xc:teal "bmp3:$in/first.bmp"
convert -size 31x20 xc:orange "bmp3:$in/second.bmp"

# Writes the first name, waits (at most 20 s) for its JPEG to appear in $1, then writes $2.
# Prints "waited" or "timeout" on descriptor 3.
slow_list() {
    local out=$1 rest=$2
    printf '%s\n' "$in/first.bmp"
    for _ in $(seq 200); do
        [ -e "$out/first.jpg" ] && break
        sleep 0.1
    done
    if [ -e "$out/first.jpg" ]; then echo waited >&3; else echo timeout >&3; fi
    printf "$rest"
}

# 1. A list fed slowly through a pipe: the first JPEG exists before the list has ended.
mkdir -p "$E2E_TMP/slow"
status=0
slow_list "$E2E_TMP/slow" "$in/second.bmp\n" 3>"$E2E_TMP/slow.wait" |
    "$cli" --quiet -j 2 -o "$E2E_TMP/slow" --files-from - 2>"$E2E_TMP/slow.err" || status=$?
[ "$(cat "$E2E_TMP/slow.wait")" = waited ] || e2e_fail "the first file was not converted before the list ended"
[ "$status" -eq 0 ] || e2e_fail "exit status $status: $(cat "$E2E_TMP/slow.err")"
[ -s "$E2E_TMP/slow/second.jpg" ] || e2e_fail "the file listed last was not converted"
e2e_note "first.jpg was there while the list was still open; second.jpg followed"

# 2. The list goes bad after a file was converted: that file stays, the run says so and exits 1.
mkdir -p "$E2E_TMP/broken"
status=0
slow_list "$E2E_TMP/broken" 'x\0y\n' 3>/dev/null |
    "$cli" --quiet -o "$E2E_TMP/broken" --files-from - 2>"$E2E_TMP/broken.err" || status=$?
[ "$status" -eq 1 ] || e2e_fail "exit status $status, not 1: $(cat "$E2E_TMP/broken.err")"
grep -q "holds NUL characters.*the 1 file(s) before it were taken" "$E2E_TMP/broken.err" ||
    e2e_fail "the fault was not said: $(cat "$E2E_TMP/broken.err")"
[ -s "$E2E_TMP/broken/first.jpg" ] || e2e_fail "the file converted before the fault is gone"

# 3. Endless lists under a 64 MiB address-space cap: refused at once, nothing written, exit 2.
#    (Before, /dev/zero was read whole and grew to about 1 GB within seconds.)
#    The address sanitizer reserves terabytes of address space for its shadow memory, so a
#    sanitized build cannot start under such a cap: there the bound is on the resident memory the
#    run reached (256 MiB, a sanitized run's own overhead included), measured by time(1).
mkdir -p "$E2E_TMP/endless"
capped() {
    # grep reads to the end (no -q): under pipefail, a grep that left at the first match could
    # end ldd with SIGPIPE and make a sanitized build look plain.
    if ldd "$cli" | grep libasan >/dev/null; then
        local peak=$E2E_TMP/peak-kib status=0
        timeout 60 /usr/bin/time -f %M -o "$peak" "$@" || status=$?
        [ "$(tail -n1 "$peak")" -lt $((256 * 1024)) ] || e2e_fail "$* reached $(tail -n1 "$peak") KiB"
        return "$status"
    fi
    timeout 60 prlimit --as=$((64 * 1024 * 1024)) "$@"
}
endless_case() {
    local says=$1
    shift
    status=0
    capped "$cli" --quiet -j 2 -o "$E2E_TMP/endless" "$@" \
        2>"$E2E_TMP/endless.err" </dev/zero || status=$?
    [ "$status" -eq 2 ] || e2e_fail "$* exited $status, not 2: $(cat "$E2E_TMP/endless.err")"
    grep -q "$says" "$E2E_TMP/endless.err" || e2e_fail "$* did not say '$says': $(cat "$E2E_TMP/endless.err")"
    [ -z "$(ls -A "$E2E_TMP/endless")" ] || e2e_fail "$* wrote files"
}
endless_case "holds nothing but empty names" -0 --files-from /dev/zero
endless_case "holds NUL characters" --files-from /dev/zero
endless_case "holds nothing but empty names" -0 --files-from -
# Endless empty lines, and one endless name.
status=0
yes '' | capped "$cli" -o "$E2E_TMP/endless" --files-from - \
    2>"$E2E_TMP/endless.err" || status=$?
[ "$status" -eq 2 ] && grep -q "holds nothing but empty names" "$E2E_TMP/endless.err" ||
    e2e_fail "endless empty lines: exit $status: $(cat "$E2E_TMP/endless.err")"
status=0
tr '\0' a </dev/zero | capped "$cli" -o "$E2E_TMP/endless" --files-from - \
    2>"$E2E_TMP/endless.err" || status=$?
[ "$status" -eq 2 ] && grep -q "holds a name longer than 4096 bytes" "$E2E_TMP/endless.err" ||
    e2e_fail "an endless name: exit $status: $(cat "$E2E_TMP/endless.err")"
e2e_note "endless lists refused in bounded memory with exit status 2"
