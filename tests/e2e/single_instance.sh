#!/usr/bin/env bash
# End to end: real copies of a program that holds the single-instance guard, on a private Xvfb
# display without a window manager. A second copy ends by itself and leaves the first copy's window
# active; a first copy killed with SIGKILL leaves nothing claimed; of two copies started together
# exactly one runs on; a copy on a second display runs beside the first display's copy.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

# The programs whose start-up holds the guard: the stand-in, and the program itself.
programs=("$PICTOVERT_BINARY_DIR/tests/GuardedWindow" "$PICTOVERT_BINARY_DIR/app/pictovert")
[[ -n ${SINGLE_INSTANCE_PROGRAM:-} ]] && programs=("$SINGLE_INSTANCE_PROGRAM")

e2e_setup single_instance

# Fails with what the copies printed.
fail() {
    local out outputs=""
    for out in "$E2E_TMP"/*.out "$E2E_TMP"/*.err; do
        [[ -s $out ]] && outputs+=$'\n'"--- $out"$'\n'"$(cat "$out")"
    done
    e2e_fail "$*$outputs"
}

# A display of our own, so the test needs none and disturbs none.
e2e_start_xvfb 1024x768x24
export DISPLAY=$E2E_XVFB_DISPLAY
# A second display, as of a second login.
e2e_start_xvfb 800x600x24
other_display=$E2E_XVFB_DISPLAY
export QT_QPA_PLATFORM=xcb
# Claims go to a folder of this test, away from any copy the user runs.
export XDG_RUNTIME_DIR=$E2E_TMP/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program keeps a settings file beside its executable: each program runs from a copy in a
# folder of this test, so no file is left in the build folder.
export XDG_CONFIG_HOME=$E2E_TMP/config
mkdir -p "$E2E_TMP/bin"

# start NAME: starts a copy, its output in $E2E_TMP/NAME.out; sets $started to its pid.
start() {
    "$program" >"$E2E_TMP/$1.out" 2>"$E2E_TMP/$1.err" &
    started=$!
    E2E_PIDS+=("$started")
}

# main_window PID: the id of the copy's shown main window, once it is there.
main_window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --pid "$1" --name "^$MAIN_TITLE\$" 2>/dev/null | head -n1) || true
        [[ -n $id ]] && { echo "$id"; return 0; }
        e2e_running "$1" || return 1
        sleep 0.1
    done
    return 1
}

focused() { xdotool getwindowfocus 2>/dev/null || echo none; }

# application_window PID: the copy's hidden application window (class TApplication).
application_window() {
    local w
    for w in $(xdotool search --class '^TApplication$' 2>/dev/null); do
        if xprop -id "$w" _NET_WM_PID | grep "= $1\$" >/dev/null; then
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
    xprop -id "$app" WM_NAME | grep -F "\"$title\"" >/dev/null || fail "application window title is not $title"

    # Another window has the focus when the second copy starts.
    xmessage -geometry +600+500 "elsewhere" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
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
    e2e_ends_within 20 "$second" || fail "the second copy did not end by itself"
    [[ $E2E_STATUS -eq 0 ]] || fail "the second copy ended with status $E2E_STATUS"
    [[ $(focused) == "$first_window" ]] || fail "focus is on $(focused), not on the first copy's window $first_window"
    e2e_running "$first" || fail "the first copy ended"

    # 3. A first copy killed with SIGKILL leaves the name free: the next copy runs as a first copy
    #    and is the one a later copy brings forward.
    e2e_stop "$first" KILL
    start next; local next=$started
    local next_window
    next_window=$(main_window "$next") || fail "the copy after the killed one shows no main window"
    xdotool windowfocus --sync "$other"
    start later; local later=$started
    e2e_ends_within 20 "$later" || fail "a copy beside the new first copy did not end"
    [[ $(focused) == "$next_window" ]] || fail "the new first copy's window did not become active"
    e2e_running "$next" || fail "the new first copy ended"
    kill "$next"
    e2e_ends_within 20 "$next" || fail "the new first copy did not end on SIGTERM"

    # 4. Two copies started together: exactly one runs on.
    start twinA; local a=$started
    start twinB; local b=$started
    local ended=""
    for _ in $(seq 200); do
        if ! e2e_running "$a"; then ended=$a; break; fi
        if ! e2e_running "$b"; then ended=$b; break; fi
        sleep 0.1
    done
    [[ -n $ended ]] || fail "neither of two copies started together ended"
    sleep 1
    local running=0
    e2e_running "$a" && running=$((running + 1))
    e2e_running "$b" && running=$((running + 1))
    [[ $running -eq 1 ]] || fail "$running copies run after starting two together"
    wait "$ended" || fail "the copy that ended did not end cleanly"

    # 5. With a copy running on the first display, a copy on the second display runs as a first
    #    copy of its own and shows its window there; the first display's copy runs on.
    local survivor=$a
    e2e_running "$a" || survivor=$b
    DISPLAY=$other_display start elsewhere; local elsewhere=$started
    local elsewhere_window
    elsewhere_window=$(DISPLAY=$other_display main_window "$elsewhere") ||
        fail "the copy on the second display shows no main window"
    sleep 1
    e2e_running "$elsewhere" || fail "the copy on the second display ended"
    e2e_running "$survivor" || fail "the first display's copy ended"
    e2e_stop "$elsewhere"
    e2e_stop "$a"
    e2e_stop "$b"
}

for built in "${programs[@]}"; do
    [[ -x $built ]] || fail "$built is not built"
    echo "single instance: $built"
    program=$E2E_TMP/bin/$(basename "$built")
    cp "$built" "$program"
    run_scenarios
done
echo "single instance: all scenarios passed"
