#!/usr/bin/env bash
# End to end: real copies of a program that holds the single-instance guard, on a private Xvfb
# display without a window manager. A second copy ends by itself and leaves the first copy's window
# active; a first copy killed with SIGKILL leaves nothing claimed; of two copies started together
# exactly one runs on; a copy on a second display runs beside the first display's copy.
set -euo pipefail

bin=${PICTOVERT_BINARY_DIR:?PICTOVERT_BINARY_DIR must name the build folder}
# The programs whose start-up holds the guard: the stand-in, and the program itself.
programs=("$bin/tests/GuardedWindow" "$bin/app/pictovert")
[[ -n ${SINGLE_INSTANCE_PROGRAM:-} ]] && programs=("$SINGLE_INSTANCE_PROGRAM")

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for out in "$work"/*.out "$work"/*.err; do
        [[ -s $out ]] && { echo "--- $out" >&2; cat "$out" >&2; }
    done
    exit 1
}

# A display of our own, so the test needs none and disturbs none.
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
# A second display, as of a second login.
Xvfb -displayfd 6 -nolisten tcp -screen 0 800x600x24 6>"$work/display2" 2>"$work/xvfb2.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display2 ]] && break; sleep 0.1; done
[[ -s $work/display2 ]] || fail "the second Xvfb did not start"
other_display=":$(head -n1 "$work/display2")"
export QT_QPA_PLATFORM=xcb
# Claims go to a folder of this test, away from any copy the user runs.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program keeps a settings file beside its executable: each program runs from a copy in a
# folder of this test, so no file is left in the build folder.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/bin"

# start NAME: starts a copy, its output in $work/NAME.out; sets $started to its pid.
start() {
    "$program" >"$work/$1.out" 2>"$work/$1.err" &
    started=$!
    pids+=("$started")
}

# main_window PID: the id of the copy's shown main window, once it is there.
main_window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --pid "$1" --name '^Pictovert - Ver0\.06$' 2>/dev/null | head -n1) || true
        [[ -n $id ]] && { echo "$id"; return 0; }
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# ends_within SECONDS PID: true when the process has ended by then (its status in $status).
ends_within() {
    for _ in $(seq $(($1 * 10))); do
        if ! kill -0 "$2" 2>/dev/null; then
            status=0
            wait "$2" || status=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

focused() { xdotool getwindowfocus 2>/dev/null || echo none; }

# application_window PID: the copy's hidden application window (class TApplication).
application_window() {
    local w
    for w in $(xdotool search --class '^TApplication$' 2>/dev/null); do
        if xprop -id "$w" _NET_WM_PID | grep -q "= $1\$"; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

run_scenarios() {
    local name title
    name=$(basename "$program")
    name=${name%%.*}
    title="${name:0:1}$(tr 'A-Z' 'a-z' <<<"${name:1}")"

    # 1. The first copy runs and marks itself for later copies.
    start first; local first=$started
    local first_window
    first_window=$(main_window "$first") || fail "the first copy shows no main window"
    local app
    app=$(application_window "$first") || fail "the first copy has no application window"
    xprop -id "$app" WM_NAME | grep -qF "\"$title\"" || fail "application window title is not $title"

    # Another window has the focus when the second copy starts.
    xmessage -geometry +600+500 "elsewhere" >/dev/null 2>&1 &
    pids+=($!)
    local other=""
    for _ in $(seq 50); do
        other=$(xdotool search --onlyvisible --class "^Xmessage$" 2>/dev/null | head -n1) || true
        [[ -n $other ]] && break
        sleep 0.1
    done
    [[ -n $other ]] || fail "xmessage shows no window"
    xdotool windowfocus --sync "$other"
    [[ $(focused) == "$other" ]] || fail "could not move the focus away from the first copy"

    # 2. A second copy finishes its start-up, ends by itself and leaves the first copy active.
    start second; local second=$started
    ends_within 20 "$second" || fail "the second copy did not end by itself"
    [[ $status -eq 0 ]] || fail "the second copy ended with status $status"
    [[ $(focused) == "$first_window" ]] || fail "focus is on $(focused), not on the first copy's window $first_window"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended"

    # 3. A first copy killed with SIGKILL leaves the name free: the next copy runs as a first copy
    #    and is the one a later copy brings forward.
    kill -9 "$first"
    wait "$first" 2>/dev/null || true
    start next; local next=$started
    local next_window
    next_window=$(main_window "$next") || fail "the copy after the killed one shows no main window"
    xdotool windowfocus --sync "$other"
    start later; local later=$started
    ends_within 20 "$later" || fail "a copy beside the new first copy did not end"
    [[ $(focused) == "$next_window" ]] || fail "the new first copy's window did not become active"
    kill "$next"
    ends_within 20 "$next" || fail "the new first copy did not end on SIGTERM"

    # 4. Two copies started together: exactly one runs on.
    start twinA; local a=$started
    start twinB; local b=$started
    local ended=""
    for _ in $(seq 200); do
        if ! kill -0 "$a" 2>/dev/null; then ended=$a; break; fi
        if ! kill -0 "$b" 2>/dev/null; then ended=$b; break; fi
        sleep 0.1
    done
    [[ -n $ended ]] || fail "neither of two copies started together ended"
    sleep 1
    local running=0
    kill -0 "$a" 2>/dev/null && running=$((running + 1))
    kill -0 "$b" 2>/dev/null && running=$((running + 1))
    [[ $running -eq 1 ]] || fail "$running copies run after starting two together"
    wait "$ended" || fail "the copy that ended did not end cleanly"

    # 5. With a copy running on the first display, a copy on the second display runs as a first
    #    copy of its own and shows its window there; the first display's copy runs on.
    local survivor=$a
    kill -0 "$a" 2>/dev/null || survivor=$b
    DISPLAY=$other_display "$program" >"$work/elsewhere.out" 2>"$work/elsewhere.err" &
    local elsewhere=$!
    pids+=("$elsewhere")
    local elsewhere_window
    elsewhere_window=$(DISPLAY=$other_display main_window "$elsewhere") ||
        fail "the copy on the second display shows no main window"
    sleep 1
    kill -0 "$elsewhere" 2>/dev/null || fail "the copy on the second display ended"
    kill -0 "$survivor" 2>/dev/null || fail "the first display's copy ended"
    kill "$elsewhere" "$a" "$b" 2>/dev/null || true
    wait "$elsewhere" "$a" "$b" 2>/dev/null || true
}

for built in "${programs[@]}"; do
    [[ -x $built ]] || fail "$built is not built"
    echo "single instance: $built"
    program=$work/bin/$(basename "$built")
    cp "$built" "$program"
    run_scenarios
done
echo "single instance: all scenarios passed"
