#!/usr/bin/env bash
# Another user on the machine tries to keep a user's Pictovert from starting, or to receive the files
# its later copies hand over, on a display of the run's own without a window manager. The user is
# made for the run (useradd); the other user is "nobody".
#  1. The other user binds the abstract socket address the claim once was ("pictovert/<uid>/<name>"):
#     the user's copy still starts as the first copy with its window, a later copy hands its file to
#     it, and the other user receives nothing.
#  2. The other user has made the user's claims folder in /tmp first: the copy says so in one line on
#     its standard error and shows its window; started with a file, it opens the file itself.
#  3. A process of the user holds the claim but never answers: the same, with its own line.
# Needs root (for the two users); skipped otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a user made for the run and a second user need root"
    exit 77
fi
readonly MALLORY=65534
readonly NO_CLAIM="多重起動を見張る印を置けません"
readonly NO_ANSWER="起動中のPictovertから応答がありません"

e2e_setup single_instance_other_user
user=pvclaim$$
useradd --system --no-create-home --user-group --shell /usr/sbin/nologin "$user" >/dev/null 2>&1 || {
    echo "SKIP: useradd cannot make a user here"
    exit 77
}
uid=$(id -u "$user")
gid=$(id -g "$user")
claims=/tmp/pictovert-$uid
# The run's processes end before their user goes; the user's claims folder goes with it.
trap 'e2e_cleanup; userdel "$user" || echo "the run could not remove user $user" >&2; rm -rf "$claims"' EXIT
# Commands run as the user or as the other user; started in the background, their number is the
# program's own (setpriv executes it), so the run stops exactly them at its end.
as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
as_mallory=(setpriv --reuid=$MALLORY --regid=$MALLORY --clear-groups)

e2e_start_display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
chmod 755 "$E2E_TMP"
mkdir -p "$E2E_TMP/bin"
cp "$PICTOVERT_BINARY_DIR/app/pictovert" "$E2E_TMP/bin/pictovert"
home=$E2E_TMP/home
mkdir -p "$home/run" "$home/config" "$home/in"
convert -size 2x2 xc:red "bmp3:$home/in/a.bmp"
chown -R "$uid:$gid" "$home"
chmod 700 "$home" "$home/run"
e2e_lsan_options_for_others "$E2E_TMP"

# start_copy LOG [ARGUMENT...]: the user starts a copy in its home, its output in $E2E_TMP/LOG;
# its pid is E2E_STARTED.
start_copy() {
    local log=$1
    shift
    e2e_launch "$home" "$log" env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
        LSAN_OPTIONS="$E2E_LSAN_OPTIONS" "${as_user[@]}" "$E2E_TMP/bin/pictovert" "$@"
}

# convert_list MAIN FOLDER: converts what window MAIN lists into FOLDER (the user's), closes the summary.
convert_list() {
    "${as_user[@]}" mkdir -p "$2"
    start_conversion "$1" "$2"
    local box
    box=$(e2e_wait_window "情報")
    sleep 0.3
    e2e_close_with "$box" Return
}

# wait_window LOG: the id of the main window of the copy just started (its output in $E2E_TMP/LOG);
# the run fails with that output when none shows.
wait_window() {
    local main
    main=$(wait_main_window)
    [ -n "$main" ] || e2e_fail "the copy shows no window: $(cat "$E2E_TMP/$1")"
    echo "$main"
}

# close_window MAIN: closes the window with its exit button and waits for its copy to end well.
close_window() {
    e2e_click "$1" $EXIT_BUTTON
    e2e_wait_program_end
}

# 1. The abstract address, taken by the other user, who answers whoever calls.
"${as_mallory[@]}" /usr/bin/python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind("\0" + sys.argv[1])
s.listen()
print("bound", flush=True)
while True:
    c, _ = s.accept()
    print("caller", c.recv(65536), flush=True)
    c.send(b"K")
' "pictovert/$uid/Ident9775@x11-$DISPLAY" >"$E2E_TMP/squat.out" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 50); do
    grep -q bound "$E2E_TMP/squat.out" && break
    sleep 0.1
done
grep -q bound "$E2E_TMP/squat.out" || e2e_fail "the other user could not bind the old address: $(cat "$E2E_TMP/squat.out")"
start_copy first.log
E2E_PROGRAM=$E2E_STARTED
first=$E2E_PROGRAM
main=$(wait_window first.log)
e2e_screenshot old-address-taken
start_copy later.log in/a.bmp
later=$E2E_STARTED
e2e_ends_within 20 "$later" || e2e_fail "the later copy did not hand its file over and end"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the later copy ended with status $E2E_STATUS: $(cat "$E2E_TMP/later.log")"
e2e_running "$first" || e2e_fail "the first copy ended"
convert_list "$main" "$home/out1"
[ -f "$home/out1/a.jpg" ] || e2e_fail "the handed-over file did not reach the first copy's list"
if grep -q caller "$E2E_TMP/squat.out"; then
    e2e_fail "the other user was called: $(cat "$E2E_TMP/squat.out")"
fi
close_window "$main"
e2e_note "the old address taken by another user: first copy with its window, the hand-over reached it, the other user got no call"

# 2. The claims folder in /tmp made by the other user before the user's first copy.
rm -rf "$claims"
"${as_mallory[@]}" mkdir -m 700 "$claims"
start_copy bare.log
E2E_PROGRAM=$E2E_STARTED
main=$(wait_window bare.log)
e2e_screenshot folder-taken
close_window "$main"
[ "$(grep -c "$NO_CLAIM" "$E2E_TMP/bare.log")" -eq 1 ] || e2e_fail "no one-line warning: $(cat "$E2E_TMP/bare.log")"
start_copy with-file.log in/a.bmp
E2E_PROGRAM=$E2E_STARTED
main=$(wait_window with-file.log)
e2e_screenshot folder-taken-with-file
convert_list "$main" "$home/out2"
[ -f "$home/out2/a.jpg" ] || e2e_fail "the copy did not open its own file"
close_window "$main"
grep -q "$NO_CLAIM" "$E2E_TMP/with-file.log" || e2e_fail "no warning: $(cat "$E2E_TMP/with-file.log")"
[ "$(stat -c %u "$claims")" -eq $MALLORY ] || e2e_fail "the other user's folder was taken over"
e2e_note "the claims folder taken by another user: a window and one line, the file opened by the copy itself"
e2e_note "it said: $(grep "$NO_CLAIM" "$E2E_TMP/bare.log")"

# 3. A process of the user holds the claim and never listens.
rm -rf "$claims"
"${as_user[@]}" mkdir -m 700 "$claims"
lock="$claims/Ident9775@x11-$DISPLAY.lock"
# One process that takes the lock and keeps it: stopped by its number at the end, nothing left.
"${as_user[@]}" bash -c 'exec 9>"$1" && flock 9 && exec sleep 600' lock-holder "$lock" &
E2E_PIDS+=($!)
for _ in $(seq 50); do
    [ -e "$lock" ] && ! "${as_user[@]}" flock -n "$lock" true && break
    sleep 0.1
done
start_copy silent.log
E2E_PROGRAM=$E2E_STARTED
main=$(wait_window silent.log)
e2e_screenshot holder-silent
close_window "$main"
[ "$(grep -c "$NO_ANSWER" "$E2E_TMP/silent.log")" -eq 1 ] || e2e_fail "no one-line warning: $(cat "$E2E_TMP/silent.log")"
e2e_note "a holder that never answers: a window and one line"
e2e_note "it said: $(grep "$NO_ANSWER" "$E2E_TMP/silent.log")"
