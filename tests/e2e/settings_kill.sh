#!/usr/bin/env bash
# The exit save killed at every step of its replacement of the settings file: the program runs under
# strace, which sends SIGKILL when the save reaches the chosen system call (the temporary written and
# its mode set, its sync, the rename over the file, the folder's sync after it, the removal of a
# killed save's temporary). After each kill the file must hold the old settings or the new ones,
# whole, byte for byte; and the next save must remove the temporaries the killed ones left, once
# they are old (a temporary written to lately may be a live save on another host).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.sh"
source "$here/lib/main_window.sh"

command -v strace >/dev/null || e2e_fail "strace is missing (scripts/install-deps.sh installs it)"

readonly OLD="[HistoryCombo]
HistoryFile[0]=/old/first
HistoryFile[1]=/old/second

[Other]
kept=as it is

[HISTORY]
ACTIVE=/old/destination
TRACKBAR=35"

# Starts the program ($@: a command to run it under), types a new destination and presses "終了".
run_and_exit() {
    e2e_start_program "$@"
    local main
    main=$(wait_main_window)
    type_destination "$main" "/new/destination"
    sleep 0.2
    e2e_click "$main" $EXIT_BUTTON
    # Killed or not: only its end counts here.
    e2e_ends_within 30 "$E2E_PROGRAM" || e2e_fail "the program did not end"
}

e2e_setup settings_kill
e2e_start_display
folder=$(dirname "$E2E_SETTINGS")
temporaries() { find "$folder" -name 'pictovert.ini.tmp*' | sort; }
# What the killed saves left, as if they had been killed hours ago.
age_temporaries() { temporaries | while read -r t; do touch -h -d '7 hours ago' "$t"; done; }

# The new settings: what a save that is not killed writes.
mkdir -p "$folder"
printf '%s\n' "$OLD" >"$E2E_TMP/old.ini"
printf '%s\n' "${OLD/ACTIVE=\/old\/destination/ACTIVE=/new/destination}" >"$E2E_TMP/new.ini"
cp "$E2E_TMP/old.ini" "$E2E_SETTINGS"
run_and_exit
cmp -s "$E2E_SETTINGS" "$E2E_TMP/new.ini" || e2e_fail "the save without a kill wrote:
$(cat "$E2E_SETTINGS")"
e2e_note "a save that is not killed writes the new settings in one replacement"

# Kills at the chosen call; $1 the strace injection, $2 the syscall names that must be the last one
# seen (with the settings file or its folder among its arguments), $3 the settings the file must then
# hold; $4, if given, a path the call must be made on (other calls of that name, such as the
# single-instance claim's at start, are let through).
kill_at() {
    local inject=$1 syscall=$2 want=$3 log="$E2E_TMP/strace.log" last held on=()
    [ -z "${4:-}" ] || on=(-P "$4")
    cp "$E2E_TMP/old.ini" "$E2E_SETTINGS"
    run_and_exit strace -f -qq -y -o "$log" -e trace=fchmod,fsync,rename,renameat,renameat2,unlinkat "${on[@]}" \
        -e inject="$inject"
    grep -q '+++ killed by SIGKILL' "$log" || e2e_fail "$inject: the program was not killed: $(tail -3 "$log")"
    last=$(grep -v '+++\|---\|resumed>' "$log" | tail -1)
    # The settings file, its temporary, or (for the sync after the rename) their folder.
    [[ "$last" =~ ^[0-9]+\ +($syscall)\( && ("$last" == *pictovert.ini* || "$last" == *"<$folder>"*) ]] ||
        e2e_fail "$inject: killed elsewhere than in the save: $last"
    if cmp -s "$E2E_SETTINGS" "$E2E_TMP/old.ini"; then
        held=old
    elif cmp -s "$E2E_SETTINGS" "$E2E_TMP/new.ini"; then
        held=new
    else
        e2e_fail "$inject: the settings file holds neither the old nor the new settings:
$(cat "$E2E_SETTINGS")"
    fi
    [ "$held" = "$want" ] || e2e_fail "$inject: the file holds the $held settings, expected the $want ones"
    last=${last#* }
    e2e_note "killed at ${last// /}: the file holds the $held settings whole"
    age_temporaries
}

kill_at fchmod:signal=KILL:when=1 fchmod old
kill_at fsync:signal=KILL:when=1 fsync old
kill_at fsync:signal=KILL:when=2 fsync new
kill_at rename,renameat,renameat2:signal=KILL:when=1 'rename|renameat|renameat2' old
[ "$(temporaries | wc -l)" -eq 1 ] || e2e_fail "expected the one temporary of the save killed before its rename: $(temporaries)"
e2e_note "the save killed before its rename left $(basename "$(temporaries)")"
# The next save starts by removing that temporary, and is killed right there.
kill_at unlinkat:signal=KILL:when=1 unlinkat old "$folder"

# A save that runs to its end leaves a temporary that was written to lately, and removes the old
# ones the killed saves left.
young="$folder/pictovert.ini.tmp999999-7"
: >"$young"
cp "$E2E_TMP/old.ini" "$E2E_SETTINGS"
run_and_exit
cmp -s "$E2E_SETTINGS" "$E2E_TMP/new.ini" || e2e_fail "the last save wrote: $(cat "$E2E_SETTINGS")"
[ "$(temporaries)" = "$young" ] || e2e_fail "expected only the young temporary left: $(temporaries)"
e2e_note "the next save removed the killed saves' old temporaries and left a young one"
