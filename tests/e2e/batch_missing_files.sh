#!/usr/bin/env bash
# End to end on a display with a window manager: forty listed bitmaps moved away, then "変換".
# Each is refused with its box when it is reached; once the batch has run half a second, the
# progress window is up between two boxes, and its "中止" (here Escape) stops the rest: no further
# box, and the summary says the batch was stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

e2e_setup batch_missing_files
e2e_start_display wm
WORK=$E2E_TMP/work
mkdir -p "$WORK"
names=()
for i in $(seq 10 49); do
    convert -size 8x8 xc:gray "bmp3:$WORK/g$i.bmp"
    names+=("g$i.bmp")
done
e2e_start_program_in "$WORK" "${names[@]}"
main=$(wait_main_window 0.5)
mkdir "$E2E_TMP/moved"
mv "$WORK"/g*.bmp "$E2E_TMP/moved/"

start_conversion "$main" "$E2E_TMP/out"
box=$(e2e_wait_window "ｴﾗｰ")
sleep 0.8  # the user reads the first box; the batch has now run longer than half a second
# The user answers boxes until the progress window is up with no box over it, then presses
# Escape there ("中止"). On a busy machine a key may come late and reach the next box instead:
# that box is answered like the others and the user tries again.
stopped=false
answered=1
for _ in $(seq 40); do
    box=$(xdotool search --onlyvisible --name '^ｴﾗｰ$' 2>/dev/null | head -n1 || true)
    if [ -n "$box" ]; then
        e2e_wait_focus "$box"
        xdotool key Return
        answered=$((answered + 1))
        sleep 0.2
        continue
    fi
    progress=$(xdotool search --onlyvisible --name '^変換中$' 2>/dev/null | head -n1 || true)
    if [ -n "$progress" ]; then
        e2e_screenshot between-boxes
        xdotool key Escape
        sleep 0.5
    fi
    if xdotool search --onlyvisible --name '^情報$' >/dev/null 2>&1; then
        stopped=true
        break
    fi
    sleep 0.1
done
$stopped || e2e_fail "the batch of missing files could not be stopped between two boxes"
# The summary came because the batch was stopped, not because every box had been answered.
[ "$answered" -lt 40 ] || e2e_fail "all 40 boxes were answered: the cancel never reached the batch"
summary=$(e2e_wait_window "情報")
sleep 0.3
e2e_screenshot stopped
xdotool search --onlyvisible --name '^ｴﾗｰ$' >/dev/null 2>&1 && e2e_fail "a refusal box came after the cancel"
e2e_close_with "$summary" Return
[ -z "$(ls -A "$E2E_TMP/out")" ] || e2e_fail "files were written: $(ls "$E2E_TMP/out")"
e2e_note "the progress window showed between boxes, and 中止 stopped the batch after $answered of 40 boxes"
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
