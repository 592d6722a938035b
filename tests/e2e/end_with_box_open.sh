#!/usr/bin/env bash
# The end of a session (SIGHUP) or a polite kill (SIGTERM) while the window waits on a box: the box
# is answered as Escape answers it ("ｷｬﾝｾﾙ", "OK") and the program ends within a second as its exit
# command ends it: the settings saved with the window's values, the files converted before the
# signal kept, no temporary left. One row per box: the question about files already there, the
# question about a missing destination, a refused file's message in the middle of a batch, the
# progress window, a batch's summary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

e2e_setup end_with_box_open
e2e_start_display
WORK=$E2E_TMP/work
mkdir -p "$WORK"
convert -size 32x24 xc:red "bmp3:$WORK/red.bmp"
convert -size 32x24 xc:blue "bmp3:$WORK/blue.bmp"
# Bitmaps of 8000x8000 pixels with one byte of data each (the rest black): a tenth of a second's
# work apiece, so the batch of 300 still runs when the signal comes however fast the machine,
# while a file being converted when it comes ends well within the second.
write_slow_bitmap() {
    printf 'BM\x36\xb0\x71\x0b\0\0\0\0\x36\0\0\0' >"$1"
    printf '\x28\0\0\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x18\0\0\0\0\0\0\xb0\x71\x0b\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0' >>"$1"
}
large=()
for i in $(seq 100 399); do
    write_slow_bitmap "$WORK/p$i.bmp"
    large+=("p$i.bmp")
done

# Whatever the run leaves half-done: a temporary beside an output or beside the settings file.
temporaries() { find "$1" "$(dirname "$E2E_SETTINGS")" -name '*.tmp*' 2>/dev/null; }

# $1 the row's name, $2 the signal, $3 the title of the box to wait for, $4 the destination, the
# files to list after those; gone.bmp, listed, is removed once the window shows, so that the batch
# refuses it with a box. The destination is typed and "変換" pressed. On return, the program
# has ended within a second of the signal, well, with its settings saved and no temporary left.
end_with_box() {
    local row=$1 signal=$2 title=$3 out=$4 main box
    shift 4
    rm -f "$E2E_SETTINGS"
    cp "$WORK/red.bmp" "$WORK/gone.bmp"
    e2e_start_program_in "$WORK" "$@"
    main=$(wait_main_window)
    rm "$WORK/gone.bmp"
    type_destination "$main" "$out"
    e2e_click "$main" $CHANGE_BUTTON
    box=$(e2e_wait_window "$title")
    sleep 0.3
    e2e_screenshot "$row"
    kill -s "$signal" "$E2E_PROGRAM"
    e2e_ends_within 1 "$E2E_PROGRAM" || e2e_fail "$row: the program still runs a second after SIG$signal"
    [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$row: the program ended with status $E2E_STATUS: $(cat "$E2E_TMP/program.log")"
    grep -qxF "ACTIVE=$out" "$E2E_SETTINGS" 2>/dev/null ||
        e2e_fail "$row: the settings do not hold the destination: $(cat "$E2E_SETTINGS" 2>&1)"
    [ -z "$(temporaries "$out")" ] || e2e_fail "$row: temporaries left: $(temporaries "$out")"
}

# Files already there: "ｷｬﾝｾﾙ", so nothing is replaced or added.
for signal in TERM HUP; do
    out=$E2E_TMP/existing-$signal
    mkdir -p "$out"
    echo old >"$out/red.jpg"
    end_with_box "existing-files-$signal" "$signal" "確認" "$out" red.bmp blue.bmp
    [ "$(cat "$out/red.jpg")" = old ] && [ "$(ls "$out")" = red.jpg ] ||
        e2e_fail "existing files, SIG$signal: the destination holds $(ls "$out")"
    e2e_note "the question about existing files answered \"ｷｬﾝｾﾙ\" on SIG$signal; ended, settings saved"
done

# A destination that is not there: "ｷｬﾝｾﾙ", so it is not made.
out=$E2E_TMP/missing/folder
end_with_box missing-folder TERM "確認" "$out" red.bmp
[ ! -e "$out" ] || e2e_fail "missing folder: made after all"
e2e_note "the question about a missing folder answered \"ｷｬﾝｾﾙ\" on SIGTERM; ended, settings saved"

# A refused file's message (a listed file gone) with the batch behind it: the file converted
# before it is kept.
out=$E2E_TMP/refused
mkdir -p "$out"
end_with_box refused-file HUP "ｴﾗｰ" "$out" red.bmp gone.bmp "${large[@]}"
[ "$(identify -format '%m %wx%h' "$out/red.jpg")" = "JPEG 32x24" ] || e2e_fail "refused file: red.jpg not kept"
e2e_note "a refused file's message closed on SIGHUP; $(ls "$out" | wc -l) converted files kept"

# The progress window: the batch stops, what was written stays, nothing half-written.
out=$E2E_TMP/progress
mkdir -p "$out"
end_with_box progress TERM "変換中" "$out" "${large[@]}"
written=$(find "$out" -name '*.jpg' | wc -l)
[ "$written" -ge 1 ] && [ "$written" -lt "${#large[@]}" ] || e2e_fail "progress: $written files written"
[ "$(find "$out" -mindepth 1 | wc -l)" -eq "$written" ] || e2e_fail "progress: more than JPEG files: $(ls -A "$out" | head)"
e2e_note "the batch stopped on SIGTERM after $written of ${#large[@]} files, nothing half-written"

# The summary's box.
out=$E2E_TMP/summary
mkdir -p "$out"
end_with_box summary HUP "情報" "$out" red.bmp
[ -f "$out/red.jpg" ] || e2e_fail "summary: red.jpg not kept"
e2e_note "the summary closed on SIGHUP; ended, settings saved"
