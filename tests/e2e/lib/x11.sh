# Shared pieces of the end-to-end runs: a private X display (bare, or with a window manager), the
# program started from a private folder, clicks in client pixels, waiting for windows, screenshots.
# Sourced by the scripts in tests/e2e/; they run under `set -euo pipefail`.

: "${PICTOVERT_BINARY_DIR:?the build folder, set by CTest}"

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

e2e_note() { echo "-- $*"; }

# A private folder for the run, removed with everything the run started when the script ends.
e2e_setup() {
    E2E_NAME=$1
    E2E_TMP=$(mktemp -d /tmp/pictovert-e2e-XXXXXX)
    E2E_SHOTS=$PICTOVERT_BINARY_DIR/e2e-screens
    mkdir -p "$E2E_SHOTS"
    E2E_PIDS=()
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local pid
    # Last started first: the program, then the window manager, then the display.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_TMP"
}

# Starts Xvfb on a free display and exports DISPLAY; with "wm", also a window manager.
e2e_start_display() {
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$E2E_TMP/display" 2>"$E2E_TMP/xvfb.log" &
    E2E_PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$E2E_TMP/display" ] && break
        sleep 0.1
    done
    [ -s "$E2E_TMP/display" ] || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
    export DISPLAY=:$(head -n1 "$E2E_TMP/display")
    if [ "${1:-}" = wm ]; then
        openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
        E2E_PIDS+=($!)
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            sleep 0.1
        done
        e2e_fail "the window manager did not start: $(cat "$E2E_TMP/wm.log")"
    fi
}

# Starts a copy of the program from the private folder, so its settings file (beside the
# executable) and its lock (in the runtime folder) are the run's own. Extra variables as NAME=VALUE.
e2e_start_program() {
    mkdir -p "$E2E_TMP/bin" "$E2E_TMP/run" "$E2E_TMP/config"
    chmod 700 "$E2E_TMP/run"
    cp "$PICTOVERT_BINARY_DIR/app/pictovert" "$E2E_TMP/bin/pictovert"
    (cd "$E2E_TMP" && exec env XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_CONFIG_HOME="$E2E_TMP/config" "$@" \
        "$E2E_TMP/bin/pictovert" >"$E2E_TMP/program.log" 2>&1) &
    E2E_PROGRAM=$!
    E2E_PIDS+=($E2E_PROGRAM)
}

# Starts the program from the private folder in the folder $1 with the arguments after it; its
# settings file (beside the executable) and its lock are the run's own.
e2e_start_program_in() {
    local folder=$1
    shift
    mkdir -p "$E2E_TMP/bin" "$E2E_TMP/run" "$E2E_TMP/config"
    chmod 700 "$E2E_TMP/run"
    cp "$PICTOVERT_BINARY_DIR/app/pictovert" "$E2E_TMP/bin/pictovert"
    (cd "$folder" && exec env XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_CONFIG_HOME="$E2E_TMP/config" \
        "$E2E_TMP/bin/pictovert" "$@" >"$E2E_TMP/program.log" 2>&1) &
    E2E_PROGRAM=$!
    E2E_PIDS+=($E2E_PROGRAM)
}

# Prints the id of the visible window whose title is exactly $1, waiting up to 20 s for it.
e2e_wait_window() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$E2E_PROGRAM" 2>/dev/null || e2e_fail "the program ended while waiting for \"$1\": $(cat "$E2E_TMP/program.log")"
        sleep 0.1
    done
    e2e_fail "no window \"$1\" appeared"
}

# Prints the id of a visible window of the program other than $1 (a dialog), waiting for it.
e2e_wait_other_window() {
    local id
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --class pictovert 2>/dev/null || true); do
            if [ "$id" != "$1" ] && [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] &&
                [ "$(e2e_geometry "$id" | cut -d' ' -f1)" -gt 100 ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    e2e_fail "no dialog appeared"
}

# Waits up to 2 s for window $1 to take the keyboard focus, so typing reaches it from the first key.
e2e_wait_focus() {
    for _ in $(seq 20); do
        [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.1
    done
    e2e_note "window $1 did not report the focus; typing all the same"
}

# Waits until window $1 is gone (closed or unmapped).
e2e_wait_closed() {
    for _ in $(seq 200); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    e2e_fail "window $1 did not close"
}

# "width height x y" of window $1's client area, x and y on the screen.
e2e_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h, x, y}'
}

# Clicks at client pixel ($2, $3) of window $1.
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Types text $1 into whatever has the keyboard focus.
e2e_type() {
    xdotool type --delay 15 -- "$1"
}

# Saves a screenshot of the whole screen as $E2E_SHOTS/<script>-$1.png.
e2e_screenshot() {
    import -window root "$E2E_SHOTS/$E2E_NAME-$1.png"
    e2e_note "screenshot $E2E_SHOTS/$E2E_NAME-$1.png"
}

# Waits up to 20 s for the program to end and checks that it ended well.
e2e_wait_program_end() {
    local status
    for _ in $(seq 200); do
        kill -0 "$E2E_PROGRAM" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$E2E_PROGRAM" 2>/dev/null && e2e_fail "the program did not end"
    status=0
    wait "$E2E_PROGRAM" || status=$?
    [ "$status" -eq 0 ] || e2e_fail "the program ended with status $status: $(cat "$E2E_TMP/program.log")"
}
