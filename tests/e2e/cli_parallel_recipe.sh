#!/usr/bin/env bash
# The README's recipe for large archives, as the README and both manual pages print it, pasted into
# a shell with two stand-in hosts: GNU parallel cuts the archive's names into chunks above 64 KiB and
# feeds each to a pictovert-cli on one of the hosts; its job log is read as the README says (a host
# without the converter, a rerun with -n that fills the gap, a folder that cannot be made). Run by
# CTest, or by hand after a build into build/ (PICTOVERT_BINARY_DIR names another build folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/parallel_cli.sh" cli_parallel_recipe

# The recipe as printed. The README's lines, and the same lines in both manual pages.
recipe=$(awk '/^<!-- The many-machines recipe/ {marked = 1; next}
              marked && /^```sh$/ {inside = 1; next}
              inside && /^```$/ {exit}
              inside {print}' "$source_dir/README.md")
[ -n "$recipe" ] || e2e_fail "no recipe in README.md"
for page in "$source_dir/data/man/pictovert-cli.1.in" "$source_dir/data/man/ja/pictovert-cli.1.in"; do
    printed=$(awk '/^\.\\" The many-machines recipe/ {marked = 1; next}
                   marked && /^\.EX$/ {inside = 1; next}
                   inside && /^\.EE$/ {exit}
                   inside {print}' "$page" | sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g')
    [ "$printed" = "$recipe" ] || e2e_fail "$page prints another recipe than README.md:"$'\n'"$printed"
done
e2e_note "README.md and both manual pages print one recipe"

# Its archive, in the run's folder: 1100 bitmaps in four year folders of the same 275 names, under
# a long folder name, so that each chunk of 500 names is larger than a pipe holds (64 KiB). The
# recipe's /archive stands for it, and its /archive-jpeg for recipe/archive-jpeg.
archive=$E2E_TMP/recipe/archive
long=$(printf 'scans-of-the-parish-registers-%.0s' 1 2 3 4)
convert -size 8x8 xc:navy "bmp3:$E2E_TMP/seed.bmp"
for year in 2019 2020 2021 2022; do
    mkdir -p "$archive/$year/$long"
    files=()
    for i in $(seq 100 374); do files+=("$archive/$year/$long/scan-$i.bmp"); done
    tee "${files[@]}" <"$E2E_TMP/seed.bmp" >/dev/null
done
# The hosts: "ssh HOST COMMAND" runs COMMAND here, with HOST's own programs (hosts/HOST/bin) and
# the system's; ":" is this machine, whose programs are those of the shell the recipe is pasted into.
# Like sshd, it gives the command the account's login shell as SHELL, whatever the caller's
# environment holds: parallel's remote wrapper starts each chunk with $SHELL, and where SHELL is
# unset (a CI runner's environment) it runs nothing, with no message and, for a chunk that fits
# in a pipe, exit value 0.
mkdir -p "$E2E_TMP/hosts/host1/bin" "$E2E_TMP/hosts/host2/bin" "$E2E_TMP/hosts/here/bin" "$PARALLEL_HOME"
for host in host1 host2 here; do ln -s "$cli" "$E2E_TMP/hosts/$host/bin/pictovert-cli"; done
cat >"$E2E_TMP/hosts/ssh" <<'SSH'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
    case $1 in
    -l | -o | -p | -S | -F | -i) shift 2 ;;
    -*) shift ;;
    *) break ;;
    esac
done
host=$1
shift
[ "${1:-}" != -- ] || shift
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
PATH=$(dirname "$0")/$host/bin:/usr/bin:/bin SHELL=${SHELL:-/bin/sh} exec bash -c "$*"
SSH
chmod +x "$E2E_TMP/hosts/ssh"
touch "$PARALLEL_HOME/will-cite"
mkdir -p "$E2E_TMP/paste"

# Pastes `recipe` with its folders in the run's folder into a shell in paste/; `pasted` is then
# parallel's status and paste/convert.log its job log.
paste_recipe() {
    rm -f "$E2E_TMP/paste/convert.log"
    pasted=0
    (cd "$E2E_TMP/paste" &&
        PATH=$E2E_TMP/hosts/here/bin:$PATH PARALLEL_SSH=$E2E_TMP/hosts/ssh \
            bash -c "${1//\/archive/$archive}" >"$E2E_TMP/paste/out" 2>"$E2E_TMP/paste/err") || pasted=$?
}
# What a failed paste leaves to read: parallel's job log and what the chunks printed.
paste_report() {
    echo "job log:"
    cat "$E2E_TMP/paste/convert.log" 2>/dev/null || true
    echo "standard output:"
    head -c 4000 "$E2E_TMP/paste/out" 2>/dev/null || true
}
# The chunks that did not end with 0, read as the README says.
failed_chunks() { (cd "$E2E_TMP/paste" && awk -F'\t' 'NR > 1 && ($7 || $8)' convert.log); }
# Column $1 of the job log for every chunk, by sequence number: "SEQ VALUE" lines.
log_column() { awk -F'\t' -v column="$1" 'NR > 1 {print $1, $column}' "$E2E_TMP/paste/convert.log" | sort -n; }
outputs() { find "$archive-jpeg" -type f -name '*.jpg' -printf x 2>/dev/null | wc -c; }

# 1. Every host has the converter: three chunks, each of them over 64 KiB, all ending with 0;
#    every file has its output under its own folders.
paste_recipe "$recipe"
[ "$pasted" -eq 0 ] || e2e_fail "parallel exited $pasted: $(cat "$E2E_TMP/paste/err")"$'\n'"$(paste_report)"
[ "$(log_column 1 | wc -l)" -eq 3 ] || e2e_fail "not three chunks: $(cat "$E2E_TMP/paste/convert.log")"
[ -z "$(failed_chunks)" ] || e2e_fail "the job log names failed chunks: $(failed_chunks)"
[ "$(log_column 5 | awk '$2 > 65536' | wc -l)" -ge 2 ] ||
    e2e_fail "no two chunks over 64 KiB: $(log_column 5 | tr '\n' ' ')"
[ "$(outputs)" -eq 1100 ] || e2e_fail "$(outputs) outputs, not 1100"
for year in 2019 2022; do
    [ -f "$archive-jpeg/$year/$long/scan-374.jpg" ] || e2e_fail "no $year/.../scan-374.jpg"
done
e2e_note "the recipe as printed: 1100 files in 3 chunks of up to $(log_column 5 | awk '$2 > max {max = $2} END {print max}') bytes, job log clean"

# 2. host2 has no converter: its chunks end with 127 in the job log, or with signal 13 where the
#    shell left before the chunk was handed over (the README names both), parallel's status counts
#    them, and their files are missing. The same lines with -n fill the gap once host2 has it, and keep
#    the files already there.
rm -rf "$archive-jpeg"
rm "$E2E_TMP/hosts/host2/bin/pictovert-cli"
paste_recipe "$recipe"
on_host2=$(awk -F'\t' 'NR > 1 && $2 == "host2"' "$E2E_TMP/paste/convert.log" | wc -l)
[ "$on_host2" -ge 1 ] || e2e_fail "parallel gave host2 no chunk: $(cat "$E2E_TMP/paste/convert.log")"
[ "$pasted" -eq "$on_host2" ] || e2e_fail "parallel exited $pasted with $on_host2 chunks on host2"
[ "$(failed_chunks | awk -F'\t' '$2 == "host2" && (($7 == 127 && $8 == 0) || ($7 == 0 && $8 == 13))' |
    wc -l)" -eq "$on_host2" ] &&
    [ "$(failed_chunks | wc -l)" -eq "$on_host2" ] || e2e_fail "the job log reads: $(failed_chunks)"
logged=$(failed_chunks | cut -f7,8 | tr '\t\n' '/ ')
missing=$((1100 - $(outputs)))
[ "$missing" -ge 100 ] || e2e_fail "only $missing outputs are missing with host2's chunks failed"
kept=$(find "$archive-jpeg" -type f -name '*.jpg' -print -quit)
touch -d '2001-01-01' "$kept"
ln -s "$cli" "$E2E_TMP/hosts/host2/bin/pictovert-cli"
paste_recipe "${recipe/--quiet/-n --quiet}"
[ "$pasted" -eq 0 ] || e2e_fail "the rerun with -n: parallel exited $pasted: $(tail -3 "$E2E_TMP/paste/err")"
[ -z "$(failed_chunks)" ] || e2e_fail "the rerun with -n: the job log names $(failed_chunks)"
[ "$(outputs)" -eq 1100 ] || e2e_fail "the rerun with -n left $((1100 - $(outputs))) outputs missing"
[ "$(stat -c %Y "$kept")" = "$(date -d 2001-01-01 +%s)" ] || e2e_fail "the rerun with -n replaced $kept"
e2e_note "host2 without the converter: $on_host2 chunk(s) logged as $logged(exit/signal), $missing files missing; the rerun with -n filled them"

# 3. The output folder cannot be made (a file of its name is there): every chunk is refused
#    before it reads its names, and each one's status 2 reaches the job log (not a broken pipe).
rm -rf "$archive-jpeg"
touch "$archive-jpeg"
paste_recipe "$recipe"
[ "$pasted" -eq 3 ] || e2e_fail "parallel exited $pasted, not 3: $(cat "$E2E_TMP/paste/err")"
[ "$(failed_chunks | awk -F'\t' '$7 == 2 && $8 == 0' | wc -l)" -eq 3 ] ||
    e2e_fail "the job log reads: $(failed_chunks)"
grep -q "^pictovert-cli: The destination $archive-jpeg is not a folder.$" "$E2E_TMP/paste/err" ||
    e2e_fail "the refusal was not said: $(cat "$E2E_TMP/paste/err")"
e2e_note "a folder that cannot be made: every chunk logged with exit value 2 and no signal"
