#!/usr/bin/env bash
# Pictovert installed into a fresh prefix as `cmake --install` lays it out: both programs run from
# there, the desktop entry, the metainfo and the manual pages pass their checkers, the icon is there
# at every size, and an installed copy that may not write beside itself keeps its settings in the
# user's configuration folder, as root's does in a prefix root may write, and as a copy installed
# under a prefix of the user's own does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

readonly APP_ID=org.pictovert.Pictovert
readonly ICON_SIZES="16 22 24 32 48 64 128 256"

e2e_setup installed_tree
# The programs' folder is made read-only below; it must still be removed at the end.
trap 'chmod -R u+w "$E2E_TMP" 2>/dev/null || true; e2e_cleanup' EXIT
prefix=$E2E_TMP/prefix
cmake --install "$PICTOVERT_BINARY_DIR" --prefix "$prefix" >"$E2E_TMP/install.log" ||
    e2e_fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$PICTOVERT_BINARY_DIR/CMakeCache.txt")
[ -n "$version" ] || e2e_fail "no project version in the build's cache"

# 1. The tree.
expected=(
    bin/pictovert bin/pictovert-cli
    share/applications/$APP_ID.desktop share/metainfo/$APP_ID.metainfo.xml
    share/icons/hicolor/scalable/apps/$APP_ID.svg
    share/man/man1/pictovert.1.gz share/man/man1/pictovert-cli.1.gz
    share/man/ja/man1/pictovert.1.gz share/man/ja/man1/pictovert-cli.1.gz
    share/doc/pictovert/copyright share/doc/pictovert/changelog.gz
    share/doc/pictovert-cli/copyright share/doc/pictovert-cli/changelog.gz
)
for size in $ICON_SIZES; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$APP_ID.png")
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || e2e_fail "not installed: $file; the prefix holds: $(cd "$prefix" && find . -type f | sort)"
done
for program in pictovert pictovert-cli; do
    [ -x "$prefix/bin/$program" ] || e2e_fail "bin/$program is not executable"
done
unexpected=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || e2e_fail "installed but not expected: $unexpected"
e2e_note "${#expected[@]} files installed"

# 2. Each icon is a PNG of its folder's size.
for size in $ICON_SIZES; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    actual=$(identify -format '%m %wx%h' "$png")
    [ "$actual" = "PNG ${size}x${size}" ] || e2e_fail "$png is $actual, not PNG ${size}x${size}"
done

# 3. The checkers say nothing against the desktop entry, the metainfo and the manual pages.
desktop-file-validate "$prefix/share/applications/$APP_ID.desktop" >"$E2E_TMP/desktop.log" 2>&1 ||
    e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"
[ ! -s "$E2E_TMP/desktop.log" ] || e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"
grep -qx "Exec=pictovert %F" "$prefix/share/applications/$APP_ID.desktop" || e2e_fail "the entry does not hand files over"
grep -qx "MimeType=image/bmp;image/x-bmp;image/x-ms-bmp;" "$prefix/share/applications/$APP_ID.desktop" ||
    e2e_fail "the entry does not open bitmaps"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$APP_ID.metainfo.xml" >"$E2E_TMP/metainfo.log" 2>&1 ||
    e2e_fail "appstreamcli validate: $(cat "$E2E_TMP/metainfo.log")"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$APP_ID.metainfo.xml" ||
    e2e_fail "the metainfo's release is not $version"
for page in "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/ja/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
        e2e_fail "man cannot show $page: $warnings"
    [ -z "$warnings" ] || e2e_fail "man warns about $page: $warnings"
    zcat "$page" | grep "Pictovert $version" >/dev/null || e2e_fail "$page does not name version $version"
done

# 4. The command-line converter runs from the prefix.
LC_ALL=C "$prefix/bin/pictovert-cli" --help | grep "^Usage: pictovert-cli" >/dev/null || e2e_fail "pictovert-cli --help"
[ "$("$prefix/bin/pictovert-cli" --version)" = "pictovert-cli (Pictovert) $version" ] ||
    e2e_fail "pictovert-cli --version says $("$prefix/bin/pictovert-cli" --version)"
mkdir -p "$E2E_TMP/in" "$E2E_TMP/out"
convert -size 20x10 xc:blue "bmp3:$E2E_TMP/in/blue.bmp"
"$prefix/bin/pictovert-cli" -o "$E2E_TMP/out" "$E2E_TMP/in/blue.bmp"
[ "$(identify -format '%m %wx%h' "$E2E_TMP/out/blue.jpg")" = "JPEG 20x10" ] || e2e_fail "the installed converter wrote no JPEG"

# 5. The window starts from the prefix. The user may not write to the programs' folder (as for a
#    packaged copy in /usr/bin): the settings go to the configuration folder. Root may write
#    anywhere, so then the window runs as an unprivileged user.
e2e_start_display
chmod 755 "$E2E_TMP"
chmod 555 "$prefix/bin"
home=$E2E_TMP/home
mkdir -p "$home/run" "$home/config"
chmod 700 "$home/run"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home"
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # That user's claim for the run's display is left in that user's claims folder: it goes too.
    trap 'chmod -R u+w "$E2E_TMP" 2>/dev/null || true; e2e_cleanup; rm -f /tmp/pictovert-65534/Ident9775@x11-"$DISPLAY".{lock,socket}' EXIT
fi
e2e_lsan_options_for_others "$home"
e2e_launch "$home" program.log env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" \
    LSAN_OPTIONS="$E2E_LSAN_OPTIONS" "${run_as[@]}" "$prefix/bin/pictovert"
E2E_PROGRAM=$E2E_STARTED
main=$(wait_main_window)
e2e_screenshot started
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
[ -f "$home/config/pictovert/pictovert.ini" ] ||
    e2e_fail "no settings in the configuration folder; the home holds: $(find "$home" | sort)"
[ ! -e "$prefix/bin/pictovert.ini" ] || e2e_fail "the settings were written beside the installed program"
chmod 755 "$prefix/bin"
e2e_note "the installed window started and kept its settings in \$XDG_CONFIG_HOME/pictovert"

# 6. Root runs the installed window from a prefix of its own, whose programs' folder root may write
#    and is not the folder the build was configured to install into: root's settings still go to
#    root's configuration folder (a private home here), never beside the program.
if [ "$(id -u)" -eq 0 ]; then
    roothome=$E2E_TMP/roothome
    mkdir -m 700 "$roothome" "$roothome/run"
    [ -w "$prefix/bin" ] || e2e_fail "root cannot write the programs' folder; the case would prove nothing"
    e2e_launch "$roothome" root-program.log env -u XDG_CONFIG_HOME HOME="$roothome" \
        XDG_RUNTIME_DIR="$roothome/run" "$prefix/bin/pictovert"
    E2E_PROGRAM=$E2E_STARTED
    main=$(wait_main_window)
    e2e_screenshot root-started
    e2e_click "$main" $EXIT_BUTTON
    e2e_wait_program_end
    [ ! -e "$prefix/bin/pictovert.ini" ] || e2e_fail "root's settings were written beside the installed program"
    grep -qx "TRACKBAR=80" "$roothome/.config/pictovert/pictovert.ini" ||
        e2e_fail "no settings in root's configuration folder; its home holds: $(find "$roothome" | sort)"
    e2e_note "root's installed window kept its settings in ~/.config/pictovert, nothing beside the program"
else
    e2e_note "root's own run left out: the test does not run as root"
fi

# 7. Installed under a prefix of the user's own (`cmake --install --prefix ~/.local`): the programs'
#    folder is the user's alone and may be written, yet the copy is an installed one, known by the
#    shared data installed beside it, and its settings go to the configuration folder.
chmod 755 "$prefix/bin"
[ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$prefix"
[ "$(stat -c %u "$prefix/bin")" = "$(stat -c %u "$home")" ] || e2e_fail "the prefix is not the running user's"
rm -f "$home/config/pictovert/pictovert.ini"
e2e_launch "$home" own-prefix.log env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" \
    LSAN_OPTIONS="$E2E_LSAN_OPTIONS" "${run_as[@]}" "$prefix/bin/pictovert"
E2E_PROGRAM=$E2E_STARTED
main=$(wait_main_window)
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
[ ! -e "$prefix/bin/pictovert.ini" ] || e2e_fail "the settings were written beside a copy installed under the user's own prefix"
[ -f "$home/config/pictovert/pictovert.ini" ] ||
    e2e_fail "no settings in the configuration folder; the home holds: $(find "$home" | sort)"
e2e_note "a copy installed under a prefix of the user's own kept its settings in \$XDG_CONFIG_HOME/pictovert"
