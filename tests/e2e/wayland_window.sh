#!/usr/bin/env bash
# End to end, natively on Wayland: the program in a headless weston with Qt's Wayland plugin and no
# X server at all. The window starts; a second launch with a file and a launcher's activation
# token hands both to it and ends (its list grows by the file, the token reaches it); and every
# box it opens there (a refused file's message, the existing-files question, the summary) names
# the main window as its parent to the compositor, which is what places it over the window. The
# compositor's protocol record shows what the program asked of it; the window is driven and read
# through its accessibility tree, as no input can be sent to a headless weston.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"
source "$here/lib/wayland.sh"

command -v dbus-run-session >/dev/null || e2e_skip "dbus-run-session is not installed (Debian package dbus)"
[ -x /usr/libexec/at-spi-bus-launcher ] || e2e_skip "the accessibility bus is not installed (Debian package at-spi2-core)"
/usr/bin/python3 -c 'import dbus' 2>/dev/null || e2e_skip "python3-dbus is not installed"

# The rest runs in a D-Bus session of its own, where the accessibility bus starts on demand.
if [ -z "${E2E_IN_SESSION:-}" ]; then
    E2E_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
e2e_setup wayland_window
# A check that fails while the first copy shows a box: the first SIGTERM answers the box and closes
# the window; should that copy still run, the second ends it at once. So the run's end never waits
# on a box nobody will close.
stop_first_copy() {
    local _
    for _ in 1 2; do
        e2e_running "${E2E_PROGRAM:-0}" || return 0
        kill -TERM "$E2E_PROGRAM" 2>/dev/null || true
        sleep 1
    done
}
trap 'stop_first_copy; e2e_cleanup' EXIT

e2e_start_weston
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi() { /usr/bin/python3 "$here/lib/atspi.py" "$@"; }
# Waits up to 20 s until the program shows no window named $1.
wait_gone() {
    for _ in $(seq 200); do
        atspi windows pictovert | grep -xF "$1" >/dev/null || return 0
        sleep 0.1
    done
    e2e_fail "the window \"$1\" did not close"
}

write_bitmap() {
    printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0' >"$1"
    printf '\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0' >>"$1"
    printf '\0\0\xff\0\xff\0\0\0\xff\0\0\xff\xff\xff\0\0' >>"$1"
}

work=$E2E_TMP/work
out=$E2E_TMP/out
mkdir -p "$work" "$out"
write_bitmap "$work/a.bmp"
write_bitmap "$work/b.bmp"
echo notes >"$work/notes.txt"
# A JPEG of a.bmp's name is there already, so that the conversion asks about it.
echo old >"$out/a.jpg"

# The first copy, with a.bmp and the destination from its settings file.
e2e_copy_program
mkdir -p "$(dirname "$E2E_SETTINGS")"
printf '[HISTORY]\r\nACTIVE=%s\r\n' "$out" >"$E2E_SETTINGS"
e2e_launch "$work" program.log "${E2E_COPY_ENV[@]}" QT_LOGGING_RULES=pictovert.activation.debug=true \
    "$E2E_TMP/bin/pictovert" a.bmp
E2E_PROGRAM=$E2E_STARTED
main=$(e2e_wayland_toplevel "$MAIN_CAPTION")
e2e_note "main window: $main"
atspi wait pictovert 20 || e2e_fail "the window has no accessibility tree: $(cat "$E2E_TMP/program.log")"
list_count() { atspi children pictovert "Bmp指定先" list; }
[ "$(list_count)" = 1 ] || e2e_fail "the list holds $(list_count) entries at the start, not 1: $(atspi dump pictovert)"
e2e_wayland_screenshot started

# 1. A second launch with b.bmp and a non-bitmap, as from a file manager: it hands both over with
# its token and ends; the first copy lists b.bmp and says "notes.txt" is refused, in a box over
# its window.
e2e_launch "$work" second.log "${E2E_COPY_ENV[@]}" XDG_ACTIVATION_TOKEN=e2e-launcher-token \
    "$E2E_TMP/bin/pictovert" b.bmp notes.txt
second=$E2E_STARTED
e2e_ends_within 20 "$second" || e2e_fail "the second copy stays: $(cat "$E2E_TMP/second.log")"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the second copy ended with status $E2E_STATUS: $(cat "$E2E_TMP/second.log")"
client=${main% *}
refused=$(e2e_wayland_toplevel "ｴﾗｰ" "$client")
[ "$(e2e_wayland_parent_of "$refused")" = "$main" ] ||
    e2e_fail "the refused file's box ($refused) names \"$(e2e_wayland_parent_of "$refused")\" as its parent, not $main"
[ "$(list_count)" = 2 ] || e2e_fail "the list holds $(list_count) entries after the hand-over, not 2"
e2e_running "$E2E_PROGRAM" || e2e_fail "the first copy ended: $(cat "$E2E_TMP/program.log")"
grep -q "brought forward with a handed-over token" "$E2E_TMP/program.log" ||
    e2e_fail "the first copy was not brought forward with the token: $(cat "$E2E_TMP/program.log")"
e2e_wayland_screenshot refused
atspi press pictovert "ｴﾗｰ" OK
wait_gone "ｴﾗｰ"

# 2. "変換": the question about a.jpg, then the summary, each over the window.
atspi press pictovert "$MAIN_CAPTION" "変換"
question=$(e2e_wayland_toplevel "確認" "$client")
[ "$(e2e_wayland_parent_of "$question")" = "$main" ] || e2e_fail "the question names no main window as its parent"
sleep 0.5
e2e_wayland_screenshot question
atspi press pictovert "確認" "上書き"
wait_gone "確認"
summary=$(e2e_wayland_toplevel "情報" "$client")
[ "$(e2e_wayland_parent_of "$summary")" = "$main" ] || e2e_fail "the summary names no main window as its parent"
sleep 0.5
e2e_wayland_screenshot summary
# 3. As a screen reader reads them: the main window a frame, its quality one item with its sign;
# each count of the summary once, word and number together, its details named, nothing unknown.
read_main=$(atspi read pictovert "$MAIN_CAPTION")
[ "$(head -n 1 <<<"$read_main")" = "frame: $MAIN_CAPTION" ] || e2e_fail "the main window reads as: $read_main"
grep -qxE 'label: [0-9]+ %' <<<"$read_main" || e2e_fail "no quality with its sign in the main window: $read_main"
! grep -qxE 'label: (%|[0-9]+)' <<<"$read_main" || e2e_fail "the quality is read in parts: $read_main"
read_summary=$(atspi read pictovert "情報")
for count in "変換 1 個" "上書き 1 個"; do
    [ "$(grep -cxF "label: $count" <<<"$read_summary")" = 1 ] || e2e_fail "\"$count\" is not read once: $read_summary"
done
! grep -qxE 'label: ([0-9]+|個)' <<<"$read_summary" || e2e_fail "a count is read in parts: $read_summary"
grep -qxF "text: 詳細" <<<"$read_summary" || e2e_fail "the details have no name: $read_summary"
! grep -q '^unknown:' <<<"$read_main$read_summary" || e2e_fail "an item without a role: $read_main $read_summary"
atspi press pictovert "情報" OK
wait_gone "情報"
[ -s "$out/b.jpg" ] || e2e_fail "b.bmp was not converted"
[ "$(head -c 2 "$out/a.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ] || e2e_fail "a.jpg was not replaced"

# 4. The window closes as the user closes it, and no copy is left.
atspi press pictovert "$MAIN_CAPTION" "終了"
e2e_wait_program_end
e2e_note "all checks passed"
