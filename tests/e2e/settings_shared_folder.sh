#!/usr/bin/env bash
# Root runs a copy of the program kept in a folder a group shares (root's, 2775), where another user
# of that group has planted the settings file: first as a link to a file only root may read, then as
# a file of that user's own. Root's window opens and closes under Xvfb; the linked file is neither
# opened nor changed, the planted file is neither used nor changed, and root's settings stay in
# root's configuration folder. Needs root (for the second user); skipped otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: root's window and a second user need root"
    exit 77
fi
readonly MALLORY=65534
as_mallory() { setpriv --reuid=$MALLORY --regid=$MALLORY --clear-groups "$@"; }

e2e_setup settings_shared_folder
e2e_start_display
chmod 755 "$E2E_TMP"

# The team's folder of tools: root's, the group may write it, new entries keep the group.
shared=$E2E_TMP/shared
mkdir "$shared"
chown root:$MALLORY "$shared"
chmod 2775 "$shared"
cp "$PICTOVERT_BINARY_DIR/app/pictovert" "$shared/pictovert"
# A file only root may read, with settings in it that would show if it were taken for root's.
mkdir -m 700 "$E2E_TMP/root-only"
important=$E2E_TMP/root-only/important.conf
printf '[HISTORY]\nACTIVE=/root-only/destination\nTRACKBAR=7\n# kept as it is\n' >"$important"
chmod 600 "$important"
cp -p "$important" "$E2E_TMP/important.before"
# Root's own session: a private home, configuration and runtime folder.
roothome=$E2E_TMP/roothome
mkdir -m 700 "$roothome" "$roothome/run"
rootconfig=$roothome/.config/pictovert/pictovert.ini

# run_root_window NAME: root starts the shared copy, looks at its window (screenshot NAME) and
# closes it; what the program opened is traced into $E2E_TMP/NAME.trace. $E2E_TMP/NAME.start is
# older than anything the run writes.
run_root_window() {
    touch "$E2E_TMP/$1.start"
    # LeakSanitizer cannot run under strace's ptrace (a sanitized build aborts at exit): the traced
    # run leaves the leak check to the suite's untraced runs.
    e2e_launch "$roothome" "$1.log" env -u XDG_CONFIG_HOME HOME="$roothome" XDG_RUNTIME_DIR="$roothome/run" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -e trace=open,openat,openat2,creat,rename,renameat,renameat2,link,linkat,symlink,unlink,unlinkat \
        -o "$E2E_TMP/$1.trace" "$shared/pictovert"
    E2E_PROGRAM=$E2E_STARTED
    local main
    main=$(wait_main_window 0.5)
    e2e_screenshot "$1"
    e2e_click "$main" $EXIT_BUTTON
    e2e_wait_program_end
}

# unchanged FILE COPY: FILE has COPY's bytes, mode, owner and modification time.
unchanged() {
    cmp -s "$1" "$2" && [ "$(stat -c '%a %u %g %Y' "$1")" = "$(stat -c '%a %u %g %Y' "$2")" ]
}

# 1. The settings file beside the program is a link to root's private file.
as_mallory ln -s "$important" "$shared/pictovert.ini"
run_root_window linked
unchanged "$important" "$E2E_TMP/important.before" || e2e_fail "the root-only file changed: $(cat "$important")"
[ -L "$shared/pictovert.ini" ] || e2e_fail "the planted link is gone"
if grep -E "important\.conf|$shared/pictovert\.ini" "$E2E_TMP/linked.trace"; then
    e2e_fail "root's window opened the planted link or the file it names"
fi
grep -q "$rootconfig" "$E2E_TMP/linked.trace" || e2e_fail "the trace shows no settings file at all"
grep -qx "ACTIVE=" "$rootconfig" && grep -qx "TRACKBAR=80" "$rootconfig" ||
    e2e_fail "root's settings are not its own: $(cat "$rootconfig")"
[ -z "$(find "$shared" -newer "$E2E_TMP/linked.start")" ] ||
    e2e_fail "something was written into the shared folder: $(ls -la "$shared")"
e2e_note "a planted link beside the program: neither followed nor replaced; root's settings in its own folder"

# 2. The planted settings file is a regular file of the other user's, naming a destination.
rm "$shared/pictovert.ini"
as_mallory sh -c "printf '[HISTORY]\nACTIVE=/srv/planted/drop\nTRACKBAR=3\n' >'$shared/pictovert.ini'"
cp -p "$shared/pictovert.ini" "$E2E_TMP/planted.before"
printf '[HISTORY]\nACTIVE=%s\nTRACKBAR=90\n' "$roothome/jpeg" >"$rootconfig"
run_root_window planted
unchanged "$shared/pictovert.ini" "$E2E_TMP/planted.before" || e2e_fail "the planted file changed"
[ -z "$(find "$shared" -newer "$E2E_TMP/planted.start")" ] ||
    e2e_fail "something was written into the shared folder: $(ls -la "$shared")"
if grep -q "$shared/pictovert\.ini" "$E2E_TMP/planted.trace"; then
    e2e_fail "root's window opened the planted file"
fi
grep -qx "ACTIVE=$roothome/jpeg" "$rootconfig" && grep -qx "TRACKBAR=90" "$rootconfig" ||
    e2e_fail "root's window did not start with root's own settings: $(cat "$rootconfig")"
e2e_note "a planted file beside the program: not used; root's window started with root's destination"
