#!/usr/bin/env bash
# pictovert-cli under GNU parallel, as the README's recipe for large archives runs it: parallel cuts
# a list of names into chunks and feeds each chunk to one pictovert-cli on its standard input.
# Every file is converted exactly once, into the same bytes as one run over the whole list, and
# each chunk's exit status reaches parallel's job log. Then the recipe itself, as the README and
# both manual pages print it, pasted into a shell with two stand-in hosts, and its job log read as
# the README says. Run by CTest, or by hand after a build into build/ (PICTOVERT_BINARY_DIR names
# another build folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
: "${PICTOVERT_BINARY_DIR:=$source_dir/build}"
[ -x "$PICTOVERT_BINARY_DIR/cli/pictovert-cli" ] || {
    echo "no $PICTOVERT_BINARY_DIR/cli/pictovert-cli: build first (scripts/build.sh)" >&2
    exit 1
}
source "$here/lib/x11.sh"

e2e_setup cli_parallel
cli=$PICTOVERT_BINARY_DIR/cli/pictovert-cli
export PARALLEL_HOME=$E2E_TMP/parallel  # parallel's own files stay in the run's folder
export LC_ALL=C                         # the program's messages are read in English
in=$E2E_TMP/in
mkdir -p "$in" "$E2E_TMP/whole"

# 40 bitmaps of different sizes (so that no two outputs are alike), made by one ImageMagick run;
# one of them gets a newline in its name.
pictures=()
for i in $(seq 1 40); do
    pictures+=(-size "$((i + 3))x$((i % 7 + 2))" "xc:rgb($((i * 6)),90,$((255 - i * 6)))")
done
convert "${pictures[@]}" +adjoin -scene 1 "bmp3:$in/picture-%d.bmp"
mv "$in/picture-17.bmp" "$in/"$'line\nbreak'"-17.bmp"
names=()
for i in $(seq 1 40); do
    name=$in/picture-$i.bmp
    [ "$i" -ne 17 ] || name=$in/$'line\nbreak'-$i.bmp
    names+=("$name")
done
"$cli" -o "$E2E_TMP/whole" -- "${names[@]}"

# Runs the list in chunks of 6 names (7 chunks) through parallel; $1 is the output folder, $2 how
# parallel spreads the jobs, further arguments go to pictovert-cli. The NUL-separated list carries
# the name with a newline.
run_chunks() {
    local out=$1 spread=$2
    shift 2
    mkdir -p "$out"
    printf '%s\0' "${chunk_names[@]}" |
        parallel --will-cite --pipe --recend '\0' -N 6 $spread --joblog "$E2E_TMP/joblog" \
            "$cli" --verbose -o "$out" "$@" -0 --files-from - 2>"$E2E_TMP/parallel.err"
}

# Exit status of each job in the log, ordered by job number.
job_statuses() { awk -F'\t' 'NR > 1 {print $1, $7}' "$E2E_TMP/joblog" | sort -n | cut -d' ' -f2 | tr '\n' ' '; }

# 1. Every file once, in the same bytes as the single run; every job exits 0.
chunk_names=("${names[@]}")
status=0
# As in the README's recipe, through the host list; ":" is this machine, two jobs at a time.
run_chunks "$E2E_TMP/chunked" "-S 2/:" || status=$?
[ "$status" -eq 0 ] || e2e_fail "parallel exited $status: $(cat "$E2E_TMP/parallel.err")"
[ "$(job_statuses)" = "0 0 0 0 0 0 0 " ] || e2e_fail "job statuses: $(job_statuses)"
converted=$(grep -o 'all [0-9]* file' "$E2E_TMP/parallel.err" | awk '{sum += $2} END {print sum}')
[ "$converted" -eq 40 ] || e2e_fail "the chunks held $converted names, not 40: $(cat "$E2E_TMP/parallel.err")"
[ "$(find "$E2E_TMP/chunked" -type f -printf x | wc -c)" -eq 40 ] || e2e_fail "not 40 files: $(ls "$E2E_TMP/chunked")"
diff -r "$E2E_TMP/whole" "$E2E_TMP/chunked" >/dev/null || e2e_fail "the chunked run wrote other files than the single run"
e2e_note "40 files in 7 chunks, each converted once, as one run writes them"

# 2. A missing file in the 2nd chunk and another in the 5th: those two jobs exit 1 and parallel
#    counts two failed jobs; the other 40 files are still converted.
chunk_names=("${names[@]:0:8}" "$in/gone-a.bmp" "${names[@]:8:18}" "$in/gone-b.bmp" "${names[@]:26}")
status=0
run_chunks "$E2E_TMP/failing" "-j 2" || status=$?
[ "$status" -eq 2 ] || e2e_fail "parallel exited $status, not 2 (two failed jobs)"
[ "$(job_statuses)" = "0 1 0 0 1 0 0 " ] || e2e_fail "job statuses: $(job_statuses)"
grep -q "^$in/gone-a.bmp: " "$E2E_TMP/parallel.err" && grep -q "^$in/gone-b.bmp: " "$E2E_TMP/parallel.err" ||
    e2e_fail "the missing files were not reported: $(cat "$E2E_TMP/parallel.err")"
[ "$(find "$E2E_TMP/failing" -type f -printf x | wc -c)" -eq 40 ] || e2e_fail "the good files were not all converted"

# 3. A wrong command line: every job exits 2 and nothing is written.
chunk_names=("${names[@]}")
status=0
run_chunks "$E2E_TMP/refused" "-j 2" -q 0 || status=$?
[ "$status" -eq 7 ] || e2e_fail "parallel exited $status, not 7 (seven failed jobs)"
[ "$(job_statuses)" = "2 2 2 2 2 2 2 " ] || e2e_fail "job statuses: $(job_statuses)"
[ -z "$(ls -A "$E2E_TMP/refused")" ] || e2e_fail "a refused command line wrote files"
e2e_note "exit statuses 0, 1 and 2 reach parallel's job log"

# 4. An archive with one name in every year's folder, cut into chunks of two: with --keep-tree each
#    output keeps its year's folder, so the chunks write what one run writes, every file kept.
archive=$E2E_TMP/archive
for year in 2019 2020 2021 2022 2023 2024; do
    mkdir -p "$archive/$year"
    convert -size "$((year - 2000))x9" "xc:rgb($((year - 1900)),40,200)" "bmp3:$archive/$year/scan.bmp"
done
(cd "$archive" && find . -name '*.bmp' -print0 | sort -z) >"$E2E_TMP/years"
mkdir -p "$E2E_TMP/years-whole" "$E2E_TMP/years-chunked"
"$cli" --quiet -o "$E2E_TMP/years-whole" --keep-tree "$archive" -- "$archive"/*/scan.bmp ||
    e2e_fail "the single run over the archive failed"
# Relative names from the archive's folder, as `find .` writes them; ROOT is that folder.
status=0
(cd "$archive" && parallel --will-cite --pipe --recend '\0' -N 2 -j 3 --joblog "$E2E_TMP/joblog" \
    "$cli" --quiet -o "$E2E_TMP/years-chunked" --keep-tree . -0 --files-from - <"$E2E_TMP/years") ||
    status=$?
[ "$status" -eq 0 ] || e2e_fail "parallel exited $status"
[ "$(job_statuses)" = "0 0 0 " ] || e2e_fail "job statuses: $(job_statuses)"
[ "$(find "$E2E_TMP/years-chunked" -type f -printf x | wc -c)" -eq 6 ] ||
    e2e_fail "not 6 files: $(cd "$E2E_TMP/years-chunked" && find . -type f)"
diff -r "$E2E_TMP/years-whole" "$E2E_TMP/years-chunked" >/dev/null ||
    e2e_fail "the chunked run wrote other files than the single run"
e2e_note "scan.bmp in six year folders, three chunks of two: six outputs, as one run writes them"

# 5. The recipe as printed. The README's lines, and the same lines in both manual pages.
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
PATH=$(dirname "$0")/$host/bin:/usr/bin:/bin exec bash -c "$*"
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
# The chunks that did not end with 0, read as the README says.
failed_chunks() { (cd "$E2E_TMP/paste" && awk -F'\t' 'NR > 1 && ($7 || $8)' convert.log); }
# Column $1 of the job log for every chunk, by sequence number: "SEQ VALUE" lines.
log_column() { awk -F'\t' -v column="$1" 'NR > 1 {print $1, $column}' "$E2E_TMP/paste/convert.log" | sort -n; }
outputs() { find "$archive-jpeg" -type f -name '*.jpg' -printf x 2>/dev/null | wc -c; }

# 5a. Every host has the converter: three chunks, each of them over 64 KiB, all ending with 0;
#     every file has its output under its own folders.
paste_recipe "$recipe"
[ "$pasted" -eq 0 ] || e2e_fail "parallel exited $pasted: $(cat "$E2E_TMP/paste/err")"
[ "$(log_column 1 | wc -l)" -eq 3 ] || e2e_fail "not three chunks: $(cat "$E2E_TMP/paste/convert.log")"
[ -z "$(failed_chunks)" ] || e2e_fail "the job log names failed chunks: $(failed_chunks)"
[ "$(log_column 5 | awk '$2 > 65536' | wc -l)" -ge 2 ] ||
    e2e_fail "no two chunks over 64 KiB: $(log_column 5 | tr '\n' ' ')"
[ "$(outputs)" -eq 1100 ] || e2e_fail "$(outputs) outputs, not 1100"
for year in 2019 2022; do
    [ -f "$archive-jpeg/$year/$long/scan-374.jpg" ] || e2e_fail "no $year/.../scan-374.jpg"
done
e2e_note "the recipe as printed: 1100 files in 3 chunks of up to $(log_column 5 | awk '$2 > max {max = $2} END {print max}') bytes, job log clean"

# 5b. host2 has no converter: its chunks end with 127 in the job log, or with signal 13 where the
#     shell left before the chunk was handed over (the README names both), parallel's status counts
#     them, and their files are missing. The same lines with -n fill the gap once host2 has it, and keep
#     the files already there.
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

# 5c. The output folder cannot be made (a file of its name is there): every chunk is refused
#     before it reads its names, and each one's status 2 reaches the job log (not a broken pipe).
rm -rf "$archive-jpeg"
touch "$archive-jpeg"
paste_recipe "$recipe"
[ "$pasted" -eq 3 ] || e2e_fail "parallel exited $pasted, not 3: $(cat "$E2E_TMP/paste/err")"
[ "$(failed_chunks | awk -F'\t' '$7 == 2 && $8 == 0' | wc -l)" -eq 3 ] ||
    e2e_fail "the job log reads: $(failed_chunks)"
grep -q "^pictovert-cli: The destination $archive-jpeg is not a folder.$" "$E2E_TMP/paste/err" ||
    e2e_fail "the refusal was not said: $(cat "$E2E_TMP/paste/err")"
e2e_note "a folder that cannot be made: every chunk logged with exit value 2 and no signal"
