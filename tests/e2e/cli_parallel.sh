#!/usr/bin/env bash
# pictovert-cli under GNU parallel, as the README's recipe for large archives runs it: parallel cuts
# a list of names into chunks and feeds each chunk to one pictovert-cli on its standard input.
# Every file is converted exactly once, into the same bytes as one run over the whole list, and
# each chunk's exit status reaches parallel's job log (the recipe itself, as printed, is pasted by
# cli_parallel_recipe.sh). Run by CTest, or by hand after a build into build/
# (PICTOVERT_BINARY_DIR names another build folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/parallel_cli.sh" cli_parallel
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
# Each run's closing line counts its files: "N file(s): N converted (...), 0 kept, 0 refused or failed".
converted=$(grep -o ': [0-9]* file(s): [0-9]* converted' "$E2E_TMP/parallel.err" | awk '{sum += $4} END {print sum}')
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
