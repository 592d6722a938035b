# A headless Wayland compositor of the run's own (weston) for the window's native Wayland runs, and
# what such a run can see of it: the compositor's record of every client's requests, its
# screenshots. Sourced after x11.sh (the run's folder, its processes and its end).
#
# A run that cannot have one skips (exit 77, CTest's SKIP_RETURN_CODE for these scripts) and says
# why: the test is then not passed, only not run.

readonly E2E_SKIP=77

e2e_skip() {
    echo "SKIP: $*"
    exit "$E2E_SKIP"
}

# Starts weston without a screen (pixman renderer, so screenshots work) on a socket of the run in
# the runtime folder the run's copies use, with the debug protocol (the screenshot tool needs it)
# and the protocol record in $E2E_WESTON_LOG. Sets WAYLAND_DISPLAY and XDG_RUNTIME_DIR and takes
# DISPLAY away, so that the program cannot reach an X server. Skips when weston, Qt's Wayland
# plugin or the compositor itself is not there.
e2e_start_weston() {
    command -v weston >/dev/null || e2e_skip "weston is not installed (Debian package weston)"
    command -v weston-screenshooter >/dev/null || e2e_skip "weston-screenshooter is not installed"
    local plugins
    plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
    [ -e "$plugins/platforms/libqwayland-generic.so" ] ||
        e2e_skip "Qt's Wayland plugin is not installed (Debian package qt6-wayland)"
    # The copies' runtime folder (their lock and hand-over socket) is the compositor's too: a
    # private one, as weston wants it, also when the run is root's.
    mkdir -p "$E2E_TMP/run"
    chmod 700 "$E2E_TMP/run"
    export XDG_RUNTIME_DIR=$E2E_TMP/run
    E2E_WESTON_LOG=$E2E_TMP/weston.log
    local socket=pictovert-e2e-$$
    weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --idle-time=0 \
        --socket="$socket" --debug --logger-scopes=log,proto --log="$E2E_WESTON_LOG" \
        >"$E2E_TMP/weston.out" 2>&1 &
    E2E_PIDS+=($!)
    local pid=$!
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$socket" ] && grep -q "launching.*weston-desktop-shell" "$E2E_WESTON_LOG" 2>/dev/null && break
        e2e_running "$pid" || e2e_skip "weston could not start here: $(tail -n 5 "$E2E_TMP/weston.out" "$E2E_WESTON_LOG" 2>/dev/null)"
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/$socket" ] || e2e_skip "weston made no socket within 10 s"
    export WAYLAND_DISPLAY=$socket
    export QT_QPA_PLATFORM=wayland
    unset DISPLAY
    # A moment for the shell's panel to come up, so the screenshots show the desktop as it is.
    sleep 1
}

# Prints "CLIENT xdg_toplevel@N", the compositor's name of the client and the client's protocol id
# of the first toplevel window titled exactly $1 (of client $2 only, when given), waiting up to 20 s
# for it. Protocol ids are the client's own: two clients may both have an xdg_toplevel@14.
e2e_wayland_toplevel() {
    local found
    for _ in $(seq 200); do
        found=$(grep -a -F ".set_title(\"$1\")" "$E2E_WESTON_LOG" | grep -a -F " client ${2:+$2 }" |
            sed -n 's/.* client \([^ ]*\) rq \(xdg_toplevel@[0-9]*\)\.set_title.*/\1 \2/p' | head -n1 || true)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "no Wayland window \"$1\" appeared"
}

# Prints "CLIENT xdg_toplevel@M" for the toplevel that window $1 ("CLIENT xdg_toplevel@N") named as
# its parent, or nothing when it named none.
e2e_wayland_parent_of() {
    local client=${1% *} toplevel=${1#* }
    { grep -a -F " client $client rq $toplevel.set_parent(" "$E2E_WESTON_LOG" || true; } | tail -n1 |
        sed -n "s/.*set_parent(\([^)]*\)).*/$client \1/p"
}

# A screenshot of the whole compositor output, named $1, in the run's screenshot folder.
e2e_wayland_screenshot() {
    local folder=$E2E_TMP/shot-$1
    mkdir -p "$folder"
    (cd "$folder" && weston-screenshooter) || e2e_fail "weston-screenshooter failed"
    mv "$folder"/wayland-screenshot-*.png "$E2E_SHOTS/$E2E_NAME-$1.png"
    e2e_note "screenshot $E2E_SHOTS/$E2E_NAME-$1.png"
}
