# The main window as the end-to-end runs drive it: its caption, the client pixels of the places a
# user clicks (from the window's layout), and the moves a user makes there. Sourced after x11.sh.

readonly MAIN_CAPTION="Pictovert - Ver0.06"
# The caption as e2e_wait_window matches it.
readonly MAIN_TITLE=${MAIN_CAPTION//./\\.}

readonly ADD_BUTTON="179 230"
readonly CHANGE_BUTTON="116 230"
readonly EXIT_BUTTON="300 230"
readonly DESTINATION_BOX="150 149"
readonly DESTINATION_ARROW="296 149"
readonly SAVE_BUTTON="319 149"

# Prints the id of the program's main window once it shows, after $1 seconds (0.3 unless given)
# for it to settle.
wait_main_window() {
    local main
    main=$(e2e_wait_window "$MAIN_TITLE")
    sleep "${1:-0.3}"
    echo "$main"
}

# Replaces whatever the destination box of window $1 holds with folder $2, typed.
type_destination() {
    e2e_click "$1" $DESTINATION_BOX
    xdotool key ctrl+a
    e2e_type "$2"
}

# Makes folder $2, types it as the destination of window $1 and presses "変換".
start_conversion() {
    mkdir -p "$2"
    type_destination "$1" "$2"
    e2e_click "$1" $CHANGE_BUTTON
}

# Clicks button $2 ("x y") of window $1 and prints the id of the dialog it opens, once that has
# the focus.
open_dialog() {
    local dialog
    e2e_click "$1" $2
    dialog=$(e2e_wait_other_window "$1")
    e2e_wait_focus "$dialog" >&2
    echo "$dialog"
}

# Confirms dialog $1 with Return, after a screenshot named $2 if one is named, and waits for it to go.
confirm_dialog() {
    [ -z "${2:-}" ] || e2e_screenshot "$2"
    xdotool key Return
    e2e_wait_closed "$1"
}

# Picks a name in the open dialog of window $1 by typing folder $2 and name $3, as a user would;
# screenshot $4 before confirming, if named.
add_through_dialog() {
    local dialog
    dialog=$(open_dialog "$1" "$ADD_BUTTON")
    # A folder typed and confirmed opens it; then the name is typed and confirmed.
    e2e_type "$2/"
    xdotool key Return
    sleep 0.3
    e2e_type "$3"
    sleep 0.5
    confirm_dialog "$dialog" "${4:-}"
}

# Fails unless window $1 (called $2) is centred on the screen; a window manager's frame may shift
# it by up to CENTRE_SLACK pixels (1 unless set).
check_centred() {
    local width height x y screen_width screen_height slack=${CENTRE_SLACK:-1}
    read -r width height x y < <(e2e_geometry "$1")
    read -r screen_width screen_height < <(e2e_screen_size)
    local dx=$((x + width / 2 - screen_width / 2)) dy=$((y + height / 2 - screen_height / 2))
    [ "${dx#-}" -le "$slack" ] && [ "${dy#-}" -le "$slack" ] ||
        e2e_fail "$2 is not centred on the screen: ${width}x${height}+${x}+${y}"
}

# Prints the id of the message box captioned $1 once it is open and centred; screenshot $2.
wait_message() {
    local box
    box=$(e2e_wait_window "$1")
    sleep 0.3
    e2e_screenshot "$2" >&2
    check_centred "$box" "\"$1\""
    echo "$box"
}

# A 1920 x 1080 24-bit bitmap, which takes the encoder a while: each a file of its own (one file
# listed twice is converted once), but small on disk: the pixel data ends after a few rows of
# noise, and the rest of the picture is encoded as black.
write_large_bitmap() {
    printf 'BM\x36\xec\x5e\0\0\0\0\0\x36\0\0\0' >"$1"
    printf '\x28\0\0\0\x80\x07\0\0\x38\x04\0\0\x01\0\x18\0\0\0\0\0\0\xec\x5e\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0' >>"$1"
    head -c 262144 /dev/urandom >>"$1"
}
