#!/usr/bin/env bash
# The command-line examples of the README and of both manual pages of pictovert-cli, pasted as
# printed into a shell in an empty folder that holds only the bitmaps and the list they name: each
# must end with 0, report nothing but numbered names, and leave whole JPEG files where its -o
# says (under --keep-tree, each in its bitmap's place). The many-machines recipe and the reading of
# its job log have a test of their own (cli_parallel_recipe.sh). Run by CTest, or by hand after a
# build into build/ (PICTOVERT_BINARY_DIR names another build folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/parallel_cli.sh" cli_examples

examples=()
# The README's: one command a line, under its marker.
while IFS= read -r line; do
    [ -n "$line" ] && examples+=("$line")
done < <(awk '/^<!-- The command-line examples/ {marked = 1; next}
              marked && /^```sh$/ {inside = 1; next}
              inside && /^```$/ {exit}
              inside {print}' "$source_dir/README.md")
[ ${#examples[@]} -ge 4 ] || e2e_fail "no command-line examples in README.md"
# The manual pages': one command an example, its lines joined as the shell joins them.
for page in "$source_dir/data/man/pictovert-cli.1.in" "$source_dir/data/man/ja/pictovert-cli.1.in"; do
    count=0
    while IFS= read -r -d '' example; do
        case $example in
        *parallel* | *convert.log*) continue ;;  # the recipe's, pasted by its own test
        esac
        examples+=("$example")
        count=$((count + 1))
    done < <(awk '/^\.EX$/ {inside = 1; text = ""; next}
                  inside && /^\.EE$/ {inside = 0; printf "%s%c", text, 0; next}
                  inside {text = text $0 "\n"}' "$page" | sed -z -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g')
    [ "$count" -ge 2 ] || e2e_fail "$page: fewer examples than expected"
done

# What the examples name: bitmaps in scans/ and in its year folders, two beside it, a list of them.
convert -size 8x6 xc:olive "bmp3:$E2E_TMP/seed.bmp"
prepare() {
    mkdir -p scans/2019 scans/2020
    for file in scans/a.bmp scans/b.bmp scans/2019/a.bmp scans/2020/c.bmp a.bmp b.bmp; do
        cp "$E2E_TMP/seed.bmp" "$file"
    done
    printf '%s\n' a.bmp b.bmp >list.txt
}

mkdir -p "$E2E_TMP/bin"
ln -s "$cli" "$E2E_TMP/bin/pictovert-cli"
n=0
for example in "${examples[@]}"; do
    n=$((n + 1))
    folder=$E2E_TMP/example-$n
    mkdir "$folder"
    (cd "$folder" && prepare)
    status=0
    (cd "$folder" && PATH=$E2E_TMP/bin:$PATH bash -c "$example" >"$E2E_TMP/out-$n" 2>"$E2E_TMP/err-$n") || status=$?
    [ "$status" -eq 0 ] || e2e_fail "exit status $status from:"$'\n'"$example"$'\n'"$(cat "$E2E_TMP/err-$n")"
    if grep -v ': Saved as .* since a file of the same name came first\.$' "$E2E_TMP/err-$n" >/dev/null; then
        e2e_fail "a report beyond numbered names from:"$'\n'"$example"$'\n'"$(cat "$E2E_TMP/err-$n")"
    fi
    destination=$(sed -n 's/.* -o \([^ ]*\) .*/\1/p' <<<"$example" | head -n 1)
    [ -n "$destination" ] && [ -d "$folder/$destination" ] || e2e_fail "no folder -o names after:"$'\n'"$example"
    outputs=$(cd "$folder/$destination" && find . -name '*.jpg' | sort)
    [ -n "$outputs" ] || e2e_fail "no JPEG file in $destination after:"$'\n'"$example"
    root=$(sed -n 's/.*--keep-tree \([^ ]*\) .*/\1/p' <<<"$example")
    while IFS= read -r output; do
        [ "$(identify -format '%m %wx%h' "$folder/$destination/$output")" = "JPEG 8x6" ] ||
            e2e_fail "$destination/$output is no whole 8x6 JPEG after:"$'\n'"$example"
        if [ -n "$root" ]; then
            [ -f "$folder/$root/${output%.jpg}.bmp" ] ||
                e2e_fail "$destination/$output has no bitmap in its place under $root after:"$'\n'"$example"
        fi
    done <<<"$outputs"
    e2e_note "ran as printed ($(wc -l <<<"$outputs") JPEG files): ${example%%$'\n'*}"
done
e2e_note "all ${#examples[@]} examples ran as printed"
