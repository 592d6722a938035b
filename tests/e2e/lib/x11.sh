# Shared pieces of the end-to-end runs: a private X display (bare, or with a window manager), the
# program started from a private folder, processes of the run stopped only while they are still
# the run's own, clicks in client pixels, waiting for windows, screenshots.
# Sourced by the scripts in tests/e2e/; they run under `set -euo pipefail`, so a check that reads
# a pipe uses `grep PATTERN >/dev/null`, which reads to the end: `grep -q` leaves at the first match
# and can end the writer with SIGPIPE, which pipefail counts as the check failing.

: "${PICTOVERT_BINARY_DIR:?the build folder, set by CTest}"

# The window's titles are Japanese, and xdotool and xprop read them through the locale's character
# set: where the caller's environment names no UTF-8 locale (a bare CI runner), the run's character
# set is the one every system has, C.UTF-8, as Qt itself switches to it for the program. The
# language of messages (LANG, LC_MESSAGES) is left as the caller set it.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_CTYPE=C.UTF-8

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
    # The environment of the run's copies of the program: the run's runtime folder (their lock)
    # and configuration folder.
    E2E_COPY_ENV=(env XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_CONFIG_HOME="$E2E_TMP/config")
    # The settings file of the run's copy: beside it, in a folder of the user's alone; root's are
    # always in root's configuration folder (the run's).
    if [ "$(id -u)" -eq 0 ]; then
        E2E_SETTINGS=$E2E_TMP/config/pictovert/pictovert.ini
    else
        E2E_SETTINGS=$E2E_TMP/bin/pictovert.ini
    fi
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local i
    # Last started first: the programs, then the window manager, then the display.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        e2e_stop "${E2E_PIDS[i]}"
    done
    rm -rf "$E2E_TMP"
}

# True while process $1 is a child of this script that has not ended. Bash reaps its background
# children as soon as they end, whether or not the script waits for them, and from then on their
# number may be given to any new process: a number is only signalled while this holds.
e2e_running() {
    local stat fields
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    # After the command's name, which may hold blanks: the state, then the parent.
    read -ra fields <<<"${stat##*) }"
    [ "${fields[1]}" = "$$" ] && [ "${fields[0]}" != Z ]
}

# Stops child $1 with SIGTERM, or with signal $2, and waits for it to end. X servers and window
# managers are always stopped with SIGTERM, on which they remove their sockets. A child still
# there after 10 seconds is killed: a run that failed with something stuck must end as a failure,
# not as CTest's timeout.
e2e_stop() {
    if e2e_running "$1"; then
        kill -s "${2:-TERM}" "$1" 2>/dev/null || true
        e2e_ends_within 10 "$1" || kill -s KILL "$1" 2>/dev/null || true
    fi
    wait "$1" 2>/dev/null || true
}

# True when child $2 ends within $1 seconds; its exit status is then in E2E_STATUS.
e2e_ends_within() {
    local _
    for _ in $(seq $(($1 * 10))); do
        e2e_running "$2" || break
        sleep 0.1
    done
    e2e_running "$2" && return 1
    E2E_STATUS=0
    wait "$2" 2>/dev/null || E2E_STATUS=$?
}

# Starts an X server of the run's own on a free display, screen $1 (WIDTHxHEIGHTxDEPTH), and sets
# E2E_XVFB_DISPLAY (":N"); it is stopped with the rest at the end.
# -noreset: an X server resets when its last client leaves, and drops a client that connects
# before it has seen the last one go; on a bare display every program's end is such a moment, and
# on a busy machine the next program is dropped with "could not connect to display".
e2e_start_xvfb() {
    local report
    report=$(mktemp "$E2E_TMP/xvfb-XXXXXX")
    Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp -noreset 5>"$report" 2>"$report.log" &
    E2E_PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$report" ] && break
        sleep 0.1
    done
    [ -s "$report" ] || e2e_fail "Xvfb did not start: $(cat "$report.log")"
    E2E_XVFB_DISPLAY=:$(head -n1 "$report")
}

# Starts Xvfb on a free display and exports DISPLAY; with "wm", also a window manager.
e2e_start_display() {
    e2e_start_xvfb 1280x1024x24
    export DISPLAY=$E2E_XVFB_DISPLAY
    if [ "${1:-}" = wm ]; then
        openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
        E2E_PIDS+=($!)
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null && return 0
            sleep 0.1
        done
        e2e_fail "the window manager did not start: $(cat "$E2E_TMP/wm.log")"
    fi
}

# Runs COMMAND... (from $3 on) in folder $1 in the background, its output in $E2E_TMP/$2; sets
# E2E_STARTED to its pid. It is stopped at the end if it still runs.
e2e_launch() {
    local folder=$1 log=$2
    shift 2
    (cd "$folder" && exec "$@" >"$E2E_TMP/$log" 2>&1) &
    E2E_STARTED=$!
    E2E_PIDS+=($E2E_STARTED)
}

# The run's copy of the program, $E2E_TMP/bin/pictovert, made anew: its settings file
# ($E2E_SETTINGS) is the run's own.
e2e_copy_program() {
    mkdir -p "$E2E_TMP/bin" "$E2E_TMP/run" "$E2E_TMP/config"
    chmod 700 "$E2E_TMP/run"
    chmod 755 "$E2E_TMP/bin"
    cp "$PICTOVERT_BINARY_DIR/app/pictovert" "$E2E_TMP/bin/pictovert"
}

# Sets E2E_LSAN_OPTIONS to $LSAN_OPTIONS as a program run by another user can use it: under the
# sanitizers, the leak suppressions are copied into folder $1 (which that user can read).
e2e_lsan_options_for_others() {
    E2E_LSAN_OPTIONS=${LSAN_OPTIONS:-}
    if [[ $E2E_LSAN_OPTIONS =~ suppressions=([^:]+) ]]; then
        cp "${BASH_REMATCH[1]}" "$1/lsan.supp"
        chmod 644 "$1/lsan.supp"
        E2E_LSAN_OPTIONS=${E2E_LSAN_OPTIONS/"${BASH_REMATCH[1]}"/"$1/lsan.supp"}
    fi
}

# Starts a new copy of the program from the private folder; the words given go in front of it:
# NAME=VALUE settings, or a command to run it under. Its pid is E2E_PROGRAM.
e2e_start_program() {
    e2e_copy_program
    e2e_launch "$E2E_TMP" program.log "${E2E_COPY_ENV[@]}" "$@" "$E2E_TMP/bin/pictovert"
    E2E_PROGRAM=$E2E_STARTED
}

# Starts a new copy of the program in the folder $1 with the arguments after it. Its pid is
# E2E_PROGRAM.
e2e_start_program_in() {
    local folder=$1
    shift
    e2e_copy_program
    e2e_start_copy_in "$folder" program.log "$@"
    E2E_PROGRAM=$E2E_STARTED
}

# Starts the run's copy as it is (another copy of the same program) in folder $1, its output in
# $E2E_TMP/$2, with the arguments after those; its pid is E2E_STARTED.
e2e_start_copy_in() {
    local folder=$1 log=$2
    shift 2
    e2e_launch "$folder" "$log" "${E2E_COPY_ENV[@]}" "$E2E_TMP/bin/pictovert" "$@"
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
        e2e_running "$E2E_PROGRAM" || e2e_fail "the program ended while waiting for \"$1\": $(cat "$E2E_TMP/program.log")"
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
        xwininfo -id "$1" 2>/dev/null | grep 'IsViewable' >/dev/null || return 0
        sleep 0.1
    done
    e2e_fail "window $1 did not close"
}

# Presses key $2 in window $1 once it has the focus, and waits for the window to close.
e2e_close_with() {
    e2e_wait_focus "$1"
    xdotool key "$2"
    e2e_wait_closed "$1"
}

# "width height x y" of window $1's client area, x and y on the screen.
e2e_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h, x, y}'
}

# "width height" of the screen.
e2e_screen_size() {
    xwininfo -root | awk '/^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h}'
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
    e2e_ends_within 20 "$E2E_PROGRAM" || e2e_fail "the program did not end"
    [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the program ended with status $E2E_STATUS: $(cat "$E2E_TMP/program.log")"
}
