#!/usr/bin/env bash
# The destination folder and the settings file end to end, on a display without a window manager:
# folders picked with "...", a typed destination and a quality survive a restart (a conversion after
# the restart lands in that folder at that quality), the file holds what the user left, and a
# settings file that cannot be written is reported at exit while the program still ends well.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

# Picks folder $2 in the folder browser of window $1 by typing it into the browser's name box;
# screenshot $3 before confirming, if named.
pick_folder() {
    local dialog
    dialog=$(open_dialog "$1" "$SAVE_BUTTON")
    sleep 0.3
    xdotool key ctrl+a
    e2e_type "$2"
    sleep 0.3
    confirm_dialog "$dialog" "${3:-}"
}

e2e_setup settings
e2e_start_display

in=$E2E_TMP/in
out=$E2E_TMP/out
mkdir -p "$in" "$out/first" "$out/second" "$out/typed"
convert -size 32x24 xc:green "bmp3:$in/green.bmp"

# 1. First start: no file. Two folders through "...", then a destination typed over them, never
#    confirmed with Enter, and the quality moved to 90 with the keyboard.
e2e_start_program
main=$(wait_main_window)
[ ! -e "$E2E_SETTINGS" ] || e2e_fail "a settings file exists before the first exit"
pick_folder "$main" "$out/first" browser
pick_folder "$main" "$out/second"
type_destination "$main" "$out/typed"
xdotool key Tab Tab End Page_Down Page_Down Page_Down Page_Down Page_Down
sleep 0.3
e2e_screenshot before-exit
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end

expected="[HistoryCombo]
HistoryFile[0]=$out/second
HistoryFile[1]=$out/first

[HISTORY]
ACTIVE=$out/typed
TRACKBAR=90"
[ "$(cat "$E2E_SETTINGS")" = "$expected" ] ||
    e2e_fail "settings file after the first exit:
$(cat "$E2E_SETTINGS")"
e2e_note "history, typed destination and quality written at exit"

# 2. Restart: the history is back in the drop-down list, and a conversion goes to the typed folder
#    at the saved quality.
e2e_start_program
main=$(wait_main_window)
e2e_screenshot restored
e2e_click "$main" $DESTINATION_ARROW
sleep 0.5
e2e_screenshot history-list
xdotool key Escape
sleep 0.3
add_through_dialog "$main" "$in" green.bmp
e2e_click "$main" $CHANGE_BUTTON
box=$(wait_message "情報" converted)
xdotool key Return
e2e_wait_closed "$box"
[ "$(identify -format '%m %wx%h %Q' "$out/typed/green.jpg")" = "JPEG 32x24 90" ] ||
    e2e_fail "green.jpg: $(identify -format '%m %wx%h %Q' "$out/typed/green.jpg" 2>&1)"
# An update replaces the executable while the program runs (a new file renamed over the old one),
# and the settings file is gone: the exit still saves where it did (for a user's own copy, beside
# the name the program started as; for root, in root's configuration folder).
cp "$E2E_TMP/bin/pictovert" "$E2E_TMP/bin/pictovert.new"
mv "$E2E_TMP/bin/pictovert.new" "$E2E_TMP/bin/pictovert"
rm "$E2E_SETTINGS"
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
grep -qx "ACTIVE=$out/typed" "$E2E_SETTINGS" && grep -qx "TRACKBAR=90" "$E2E_SETTINGS" ||
    e2e_fail "settings after the second exit: $(cat "$E2E_SETTINGS" 2>&1; ls "$E2E_TMP/bin")"
[ -z "$(find "$E2E_TMP/bin" -name '*deleted*')" ] || e2e_fail "a save went elsewhere: $(ls "$E2E_TMP/bin")"
e2e_note "destination and quality restored: the conversion used them; saved to $E2E_SETTINGS after the replacement"

# 3. A settings file that cannot be written: a folder stands in its place beside the program, so the
#    configuration folder's file is taken instead, and a folder stands there too (root's settings
#    are there anyway). The exit shows the
#    default error report with the file's path, and the program ends well once it is closed.
rm "$E2E_SETTINGS"
mkdir "$E2E_SETTINGS"
mkdir -p "$E2E_TMP/config/pictovert/pictovert.ini"
e2e_start_program
main=$(wait_main_window)
# Replaced while it runs: the report's caption is still the program's own name.
cp "$E2E_TMP/bin/pictovert" "$E2E_TMP/bin/pictovert.new"
mv "$E2E_TMP/bin/pictovert.new" "$E2E_TMP/bin/pictovert"
e2e_click "$main" $EXIT_BUTTON
box=$(e2e_wait_window "Pictovert")
sleep 0.3
e2e_screenshot write-error
xdotool key Return
e2e_wait_program_end
e2e_note "a failing save is reported and the program ends with status 0"
