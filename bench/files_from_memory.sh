#!/usr/bin/env bash
# What pictovert-cli remembers per listed file: the peak memory of one run over a --files-from
# list of many names, beside the peak of a run over one name, and the difference per name. Not a
# test: it prints figures, nothing fails.
#
#   bench/files_from_memory.sh                      1,000,000 names; uses build/ (or $PICTOVERT_BUILD_DIR)
#   BENCH_NAMES=200000 bench/files_from_memory.sh
#   BENCH_FILES=bitmaps bench/files_from_memory.sh  1x1 bitmaps, each converted and written (the
#                                                    default, "empty", lists empty files named .bmp)
#   BENCH_CLI=/other/build/cli/pictovert-cli ...    another build's program, for a before and after
#
# The files are real and distinct (one inode each), 1,000 to a folder:
#  - "empty": each is accepted by name and fails when read (it ends inside the file header), so the
#    run remembers what it keeps of every accepted source, and writes nothing; quick, and nearly
#    no disk. Names given to written files are not exercised.
#  - "bitmaps": each is a 1x1 bitmap and becomes a JPEG file, so the names the run gives are
#    remembered too; needs about 8 KiB of disk per name.
# Each kind is run without and with --keep-tree (where names are decided by the source folders).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
cli=${BENCH_CLI:-$build/cli/pictovert-cli}
names=${BENCH_NAMES:-1000000}
kind=${BENCH_FILES:-empty}
[ -x /usr/bin/time ] || { echo "files_from_memory: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
command -v perl >/dev/null || { echo "files_from_memory: perl is missing" >&2; exit 1; }
if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target pictovert-cli -j 2
fi
work=$(mktemp -d "${TMPDIR:-/var/tmp}/pictovert-files-from.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "files_from_memory: making $names $kind files..." >&2
# A 1x1 24-bit bitmap: file header, 40-byte info header, one row of 4 bytes.
perl -e '
  my ($dir, $count, $kind) = @ARGV;
  my $bitmap = "BM" . pack("VvvV", 58, 0, 0, 54) . pack("VllvvVVllVV", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0)
               . "\x40\x80\xC0\x00";
  open my $list, ">", "$dir/list" or die;
  for my $i (0 .. $count - 1) {
    my $folder = sprintf "%s/src/d%04d", $dir, int($i / 1000);
    mkdir "$dir/src"; mkdir $folder;
    my $name = sprintf "%s/picture-%07d.bmp", $folder, $i;
    open my $out, ">", $name or die "$name: $!";
    print $out $bitmap if $kind eq "bitmaps";
    close $out;
    print $list "$name\n";
  }' "$work" "$names" "$kind"
head -1 "$work/list" >"$work/one"

# Peak resident memory in KiB and wall seconds of one run.
measure() {  # list, extra options...
  local list=$1
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  /usr/bin/time -f "%M %e" -o "$work/time" "$cli" --quiet -j 2 -o "$work/out" "$@" --files-from "$list" \
    >/dev/null 2>"$work/err" || true
  tail -1 "$work/time"
}

printf '%-14s %12s %12s %10s %14s\n' "run" "1 name KiB" "$names KiB" "seconds" "bytes per name"
for tree in "" "--keep-tree $work/src"; do
  label=${tree:+--keep-tree}
  read -r one _ <<<"$(measure "$work/one" $tree)"
  read -r many seconds <<<"$(measure "$work/list" $tree)"
  written=$(find "$work/out" -type f | wc -l)
  printf '%-14s %12s %12s %10s %14s   (%s JPEG files written)\n' "${label:-plain}" "$one" "$many" "$seconds" \
    "$(( (many - one) * 1024 / names ))" "$written"
done
