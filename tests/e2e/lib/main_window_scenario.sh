# The main window as a user meets it: start the program, add real bitmaps (and one name that is no
# bitmap) through the open dialog, type a destination, set the quality, convert, read the messages
# and the error list, check the JPEG files, and close. Run bare (no window manager) or managed, by
# main_window_bare.sh and main_window_managed.sh. Sourced after x11.sh and main_window.sh.

check_controls_in_place() {
    # With a native window for every control, the X server lists each one's place.
    local main places expected
    e2e_start_program QT_USE_NATIVE_WINDOWS=1
    main=$(wait_main_window)
    places=$(xwininfo -children -id "$main" | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+  ' | tr -d ' ')
    # The list, destination box, "...", track bar and the four picture buttons: left, top, size.
    for expected in 323x97+6+20 297x20+8+139 20x23+309+138 258x32+0+172 \
        55x41+89+210 55x41+152+210 55x41+213+210 55x41+273+210; do
        grep -qx "$expected" <<<"$places" || e2e_fail "no control at $expected; the window has: $(echo $places)"
    done
    # The labels size themselves to their text: their place and height are fixed.
    for expected in '12\+7\+4' '12\+7\+125' '12\+264\+177' '12\+284\+193' '12\+300\+193'; do
        grep -qE "^[0-9]+x$expected\$" <<<"$places" || e2e_fail "no label at $expected; the window has: $(echo $places)"
    done
    e2e_click "$main" $EXIT_BUTTON
    e2e_wait_program_end
    e2e_note "every control in its place"
}

run_main_window() {
    local mode=$1 main width height x y
    local CENTRE_SLACK
    e2e_setup "main_window_$mode"
    if [ "$mode" = managed ]; then
        e2e_start_display wm
        CENTRE_SLACK=40
    else
        e2e_start_display
        CENTRE_SLACK=1
    fi

    local in=$E2E_TMP/in out=$E2E_TMP/out
    mkdir -p "$in/two words" "$out"
    convert -size 32x24 xc:red "bmp3:$in/red.bmp"
    convert -size 20x10 gradient:blue-yellow "bmp3:$in/two words/grad.bmp"
    echo "no picture" >"$in/notes.txt"

    [ "$mode" = managed ] || check_controls_in_place

    e2e_start_program
    main=$(wait_main_window)
    read -r width height x y < <(e2e_geometry "$main")
    [ "$width $height" = "336 254" ] || e2e_fail "client area ${width}x${height}, not 336x254"
    check_centred "$main" "the window"
    xprop -id "$main" WM_NORMAL_HINTS | grep 'minimum size: 336 by 254' >/dev/null || e2e_fail "the window can be made smaller"
    xprop -id "$main" WM_NORMAL_HINTS | grep 'maximum size: 336 by 254' >/dev/null || e2e_fail "the window can be made larger"
    xprop -id "$main" _NET_WM_ICON | grep 'Icon (16 x 16)' >/dev/null || e2e_fail "the window has no 16 x 16 icon"
    if [ "$mode" = managed ]; then
        xprop -id "$main" _NET_WM_ALLOWED_ACTIONS | grep MAXIMIZE >/dev/null && e2e_fail "the window can be maximised"
    fi
    e2e_screenshot start

    add_through_dialog "$main" "$in" red.bmp
    add_through_dialog "$main" "$in/two words" grad.bmp dialog-preview
    add_through_dialog "$main" "$in" notes.txt

    # The destination: whatever the box holds is replaced by the typed folder.
    type_destination "$main" "$out"
    # On to the track bar ("..." lies between) and up to the highest quality.
    xdotool key Tab Tab End
    sleep 0.3
    e2e_screenshot filled

    local box
    e2e_click "$main" $CHANGE_BUTTON
    # notes.txt is refused when the batch reaches it, the bitmaps around it are converted.
    box=$(wait_message "ｴﾗｰ" refused)
    xdotool key Return
    e2e_wait_closed "$box"
    box=$(wait_message "情報" summary)
    # The error list: the details button after "OK" and the destination folder's button opens it;
    # Escape closes the box.
    xdotool key Tab Tab space
    sleep 0.3
    e2e_screenshot error-list
    xdotool key Escape
    e2e_wait_closed "$box"

    [ "$(identify -format '%m %wx%h %Q' "$out/red.jpg")" = "JPEG 32x24 100" ] ||
        e2e_fail "red.jpg: $(identify -format '%m %wx%h %Q' "$out/red.jpg" 2>&1)"
    [ "$(identify -format '%m %wx%h %Q' "$out/grad.jpg")" = "JPEG 20x10 100" ] ||
        e2e_fail "grad.jpg: $(identify -format '%m %wx%h %Q' "$out/grad.jpg" 2>&1)"
    [ "$(ls "$out")" = "$(printf 'grad.jpg\nred.jpg')" ] || e2e_fail "unexpected output: $(ls "$out")"
    e2e_screenshot converted

    if [ "$mode" = managed ]; then
        # The close box: the window manager asks the window to close.
        wmctrl -c "$MAIN_CAPTION"
    else
        e2e_click "$main" $EXIT_BUTTON
    fi
    e2e_wait_program_end
    e2e_note "converted, summarised and closed ($mode)"
}
