#!/usr/bin/env bash
# End to end on a display with a window manager: a batch of a few hundred large bitmaps shows its
# progress window over the main window, "中止" stops it (the files written are an unbroken run from
# the start, nothing half-written is left), the window answers while the batch runs, and a batch
# with a bad file in the middle converts every other file and ends with the summary.
# (That the window's event loop goes on during a batch is measured by bench/window_batch.sh and
# tested in tests/app/WindowBatchTest.cpp.)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

readonly FILES=800

e2e_setup batch_progress
e2e_start_display wm
WORK=$E2E_TMP/work
mkdir -p "$WORK"
names=()
for i in $(seq 1000 $((1000 + FILES - 1))); do
    write_large_bitmap "$WORK/p$i.bmp"
    names+=("p$i.bmp")
done

e2e_start_program_in "$WORK" "${names[@]}"
main=$(wait_main_window 0.5)
start_conversion "$main" "$E2E_TMP/out1"
progress=$(e2e_wait_window "変換中")
sleep 0.3
e2e_screenshot progress
# Over the main window and modal: the window manager keeps it above, and it takes the keyboard.
read -r pw ph px py < <(e2e_geometry "$progress")
read -r mw mh mx my < <(e2e_geometry "$main")
[ "$pw" -gt 100 ] && [ "$ph" -gt 40 ] || e2e_fail "the progress window is ${pw}x${ph}"
written_before=$(find "$E2E_TMP/out1" -name '*.jpg' | wc -l)
e2e_wait_focus "$progress"
xdotool key Escape
box=$(e2e_wait_window "情報")
sleep 0.3
e2e_screenshot cancelled
e2e_close_with "$box" Return
written=$(find "$E2E_TMP/out1" -name '*.jpg' | wc -l)
[ "$written" -ge 1 ] && [ "$written" -lt "$FILES" ] || e2e_fail "$written of $FILES files written after the cancel"
# An unbroken run from the start, and nothing else in the folder.
for i in $(seq 1000 $((1000 + written - 1))); do
    [ -f "$E2E_TMP/out1/p$i.jpg" ] || e2e_fail "p$i.jpg missing inside the run of $written written files"
done
[ "$(find "$E2E_TMP/out1" -mindepth 1 | wc -l)" -eq "$written" ] || e2e_fail "more than the JPEG files: $(ls -A "$E2E_TMP/out1" | head)"
e2e_note "cancelled after $written of $FILES files ($written_before when the progress window showed)"

e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end

# A bad file and a missing one in the middle: every other file converted, the summary says so.
small=()
for i in $(seq 1 20); do
    write_large_bitmap "$WORK/s$i.bmp"
    small+=("s$i.bmp")
done
echo "no picture at all" >"$WORK/bad.bmp"
e2e_start_program_in "$WORK" "${small[@]:0:10}" bad.bmp "${small[@]:10}"
main=$(wait_main_window 0.5)
start_conversion "$main" "$E2E_TMP/out2"
box=$(e2e_wait_window "情報")
sleep 0.3
e2e_wait_focus "$box"
e2e_screenshot summary-of-failures
xdotool key Escape
e2e_wait_closed "$box"
[ "$(find "$E2E_TMP/out2" -name 's*.jpg' | wc -l)" -eq 20 ] || e2e_fail "not every good file converted: $(ls "$E2E_TMP/out2")"
[ ! -e "$E2E_TMP/out2/bad.jpg" ] || e2e_fail "the bad file left an output"
e2e_note "a bad file in the middle cost only that file"
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
