#!/usr/bin/env bash
# End to end on a display without a window manager: the program started with files on its command
# line (relative names, a name with blanks, one that is not UTF-8, a missing name, a text file, and
# arguments that Qt would take for its own options), then files dragged onto its list from another
# program with a real drag and drop, a second copy that hands its files to the first, a folder of
# some hundred bitmaps dragged onto the list, and last a start without arguments. What the list
# holds shows in what "変換" writes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

# Shift-JIS names ("テスト.bmp", "あ.bmp"), which are no valid UTF-8, and their outputs.
readonly SJIS_START=$'\x83\x65\x83X\x83g'
readonly SJIS_DROP=$'\x82\xa0'

# A 2 x 2 bitmap, 24 bits a pixel.
write_bitmap() {
    printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0' >"$1"
    printf '\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0' >>"$1"
    printf '\0\0\xff\0\xff\0\0\0\xff\0\0\xff\xff\xff\0\0' >>"$1"
}

# Makes folder $2 the destination of window $1, presses "変換" and closes the summary.
convert_into() {
    local box
    start_conversion "$1" "$2"
    box=$(e2e_wait_window "情報")
    sleep 0.3
    e2e_close_with "$box" Return
}

# Fails unless folder $1 holds exactly the JPEG files named after it.
check_outputs() {
    local folder=$1 name count
    shift
    for name in "$@"; do
        [ -f "$folder/$name" ] || e2e_fail "no $(printf %q "$name") in $folder: $(ls "$folder" | od -c | head)"
        [ "$(head -c 3 "$folder/$name" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || e2e_fail "$name is no JPEG"
    done
    count=$(find "$folder" -type f | wc -l)
    [ "$count" -eq $# ] || e2e_fail "$folder holds $count files, not $#"
}

# Drags the files $2... from another program onto the list of window $1 with the mouse, as a
# user does from a file manager; what the drop was taken as lands in $E2E_TMP/drag.out.
drag_onto() {
    local main=$1 source_window="" step
    shift
    "$PICTOVERT_BINARY_DIR/tests/DragSource" "$@" >"$E2E_TMP/drag.out" 2>"$E2E_TMP/drag.log" &
    drag_source=$!
    E2E_PIDS+=($drag_source)
    for _ in $(seq 100); do
        source_window=$(xdotool search --onlyvisible --name '^drag source$' 2>/dev/null | head -n1 || true)
        [ -n "$source_window" ] && break
        sleep 0.1
    done
    [ -n "$source_window" ] || e2e_fail "the drag source did not show: $(cat "$E2E_TMP/drag.log")"
    sleep 0.3
    xdotool mousemove --window "$source_window" 60 60 mousedown 1
    sleep 0.3
    for step in 0 1 2 3 4 5 6 7; do
        xdotool mousemove --window "$main" $((120 + 10 * step)) 60
        sleep 0.1
    done
    xdotool mouseup 1
}

# Ends the drag source of the last drag.
end_drag_source() { e2e_stop "$drag_source"; }

# Fails when a window of the program other than $1 is showing.
check_no_other_window() {
    local id
    for id in $(xdotool search --onlyvisible --class pictovert 2>/dev/null || true); do
        [ "$id" = "$1" ] || [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] ||
            e2e_fail "a window \"$(xdotool getwindowname "$id")\" is showing"
    done
}

e2e_setup command_line_and_drop
e2e_start_display
WORK=$E2E_TMP/work
mkdir -p "$WORK/my pictures" "$WORK/pics.bmp"
write_bitmap "$WORK/a.bmp"
write_bitmap "$WORK/style.bmp"
write_bitmap "$WORK/my pictures/summer trip.bmp"
write_bitmap "$WORK/$SJIS_START.bmp"
write_bitmap "$WORK/c.bmp"
write_bitmap "$WORK/$SJIS_DROP.bmp"
echo "no picture" >"$WORK/notes.txt"

# The text file's message shows while the window is not there yet; the other names of nothing are
# passed over without one.
# Qt's own options are file names like any other here: "-platform nowhere" does not end the program,
# "-stylesheet" does not swallow the bitmap after it.
e2e_start_program_in "$WORK" -platform nowhere -reverse a.bmp "my pictures/summer trip.bmp" gone.bmp notes.txt "$SJIS_START.bmp" \
    -stylesheet style.bmp
box=$(e2e_wait_window "ｴﾗｰ")
[ -z "$(xdotool search --onlyvisible --name "^$MAIN_TITLE\$" 2>/dev/null || true)" ] ||
    e2e_fail "the window showed before the message"
e2e_screenshot refused-at-start
e2e_close_with "$box" Return
main=$(wait_main_window 0.5)
check_no_other_window "$main"
e2e_screenshot started-with-files
# Scrolled to the right end of the horizontal range (the bar's right arrow held down): the longest
# name shows to its end.
xdotool mousemove --window "$main" 320 110 mousedown 1
sleep 1.5
xdotool mouseup 1
sleep 0.3
e2e_screenshot scrolled-to-the-end
convert_into "$main" "$E2E_TMP/out1"
check_outputs "$E2E_TMP/out1" a.jpg "summer trip.jpg" "$SJIS_START.jpg" style.jpg
e2e_note "command-line files taken, Qt's options among them as names, the text file refused before the window showed"

# A real drag from another program onto the list: two bitmaps (one not UTF-8) and the text file.
drag_onto "$main" "$WORK/c.bmp" "$WORK/notes.txt" "$WORK/$SJIS_DROP.bmp"
box=$(e2e_wait_window "ｴﾗｰ")
e2e_screenshot refused-drop
# Taken as a copy: a file manager moving the files would remove them from their folder.
[ "$(cat "$E2E_TMP/drag.out")" = copy ] || e2e_fail "the drop was taken as \"$(cat "$E2E_TMP/drag.out")\", not as a copy"
e2e_close_with "$box" Return
sleep 0.3
check_no_other_window "$main"
[ -f "$WORK/c.bmp" ] && [ -f "$WORK/$SJIS_DROP.bmp" ] || e2e_fail "a dragged file is gone from its folder"
convert_into "$main" "$E2E_TMP/out2"
check_outputs "$E2E_TMP/out2" a.jpg "summer trip.jpg" "$SJIS_START.jpg" style.jpg c.jpg "$SJIS_DROP.jpg"
e2e_note "dropped files taken by a real drag and drop, the text file refused after the drag ended"
end_drag_source

# A second copy started with two files (relative names, from its own folder) while the first is
# open: it hands them over and ends by itself, and they are in the first copy's list.
mkdir -p "$WORK/later/new scans"
write_bitmap "$WORK/later/new scans/d one.bmp"
write_bitmap "$WORK/later/e.bmp"
e2e_start_copy_in "$WORK/later" second.log "new scans/d one.bmp" e.bmp
e2e_ends_within 20 "$E2E_STARTED" || e2e_fail "the second copy did not end: $(cat "$E2E_TMP/second.log")"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the second copy ended with status $E2E_STATUS"
e2e_running "$E2E_PROGRAM" || e2e_fail "the first copy ended"
sleep 0.5
e2e_screenshot handed-over
check_no_other_window "$main"
convert_into "$main" "$E2E_TMP/out3"
check_outputs "$E2E_TMP/out3" a.jpg "summer trip.jpg" "$SJIS_START.jpg" style.jpg c.jpg "$SJIS_DROP.jpg" \
    "d one.jpg" e.jpg
e2e_note "a second copy's files reached the first copy's list"

# A folder of 300 bitmaps in two subfolders, with a text file and an empty subfolder, dragged
# onto the list: every bitmap is taken, without a message.
for part in early late; do
    mkdir -p "$WORK/scans/$part"
    for i in $(seq -w 1 150); do
        write_bitmap "$WORK/scans/$part/$part$i.bmp"
    done
done
mkdir -p "$WORK/scans/empty"
echo "index" >"$WORK/scans/index.txt"
drag_onto "$main" "$WORK/scans"
for _ in $(seq 100); do
    [ -s "$E2E_TMP/drag.out" ] && break
    sleep 0.1
done
[ "$(cat "$E2E_TMP/drag.out")" = copy ] || e2e_fail "the folder drop was taken as \"$(cat "$E2E_TMP/drag.out")\""
sleep 1
check_no_other_window "$main"
e2e_screenshot folder-dropped
convert_into "$main" "$E2E_TMP/out4"
for part in early late; do
    for i in $(seq -w 1 150); do
        [ -f "$E2E_TMP/out4/$part$i.jpg" ] || e2e_fail "no $part$i.jpg from the dropped folder"
    done
done
e2e_note "a dropped folder's 300 bitmaps converted"

# The same 300 into a folder that already holds 50 of their JPEGs and a file of its own: the
# window asks once, "ｽｷｯﾌﾟ" (the default button) keeps every file that was there as it was, and
# the other 250 are written.
mkdir -p "$E2E_TMP/out5"
for i in $(seq -f %03g 1 50); do
    echo "kept $i" >"$E2E_TMP/out5/early$i.jpg"
done
echo "not ours" >"$E2E_TMP/out5/notes.jpg"
there_before() { (cd "$E2E_TMP/out5" && stat -c '%n %s %i %.9Y' early0[0-4]?.jpg early050.jpg notes.jpg); }
before=$(there_before)
start_conversion "$main" "$E2E_TMP/out5"
question=$(e2e_wait_window "確認")
sleep 0.3
e2e_screenshot existing-files-question
e2e_close_with "$question" Return
summary=$(e2e_wait_window "情報")
sleep 0.3
e2e_close_with "$summary" Return
[ "$(there_before)" = "$before" ] || e2e_fail "files there before the batch changed: $(diff <(echo "$before") <(there_before))"
for i in $(seq -f %03g 1 50); do
    [ "$(cat "$E2E_TMP/out5/early$i.jpg")" = "kept $i" ] || e2e_fail "early$i.jpg, there before the batch, was changed"
done
[ "$(cat "$E2E_TMP/out5/notes.jpg")" = "not ours" ] || e2e_fail "notes.jpg was changed"
for part in early late; do
    for i in $(seq -w 1 150); do
        [ "$part" = early ] && [ "$((10#$i))" -le 50 ] && continue
        [ "$(head -c 3 "$E2E_TMP/out5/$part$i.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] ||
            e2e_fail "no JPEG $part$i.jpg after the skip"
    done
done
# Kept means kept: no numbered copy beside a skipped file, and no temporary left.
count=$(find "$E2E_TMP/out5" -type f \( -name 'early*' -o -name 'late*' \) | wc -l)
[ "$count" -eq 300 ] || e2e_fail "out5 holds $count outputs of the folder, not 300"
extra=$(find "$E2E_TMP/out5" \( -name '* (*' -o -name '.pictovert-*' \) | head -3)
[ -z "$extra" ] || e2e_fail "out5 holds $extra"
e2e_note "existing JPEGs kept with \"ｽｷｯﾌﾟ\", the other 250 written"
end_drag_source
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end

# Without arguments: no message, and "変換" stays disabled, so a click on it shows nothing.
e2e_start_program_in "$WORK"
main=$(wait_main_window 0.5)
check_no_other_window "$main"
e2e_click "$main" $CHANGE_BUTTON
sleep 1
check_no_other_window "$main"
e2e_screenshot started-empty
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
e2e_note "a start without arguments leaves the list empty"
