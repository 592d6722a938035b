#!/usr/bin/env bash
# Small files that claim the largest picture the encoder takes (65500 x 65500): each must convert
# with the memory of a few rows, in about the time it takes to encode that picture. Prints, per
# file, its size, the wall and processor time and the peak memory of pictovert-cli, and the same
# for cjpeg encoding a black picture of that size streamed from /dev/zero, as the yardstick for
# "the time to encode the picture it claims". Not a test: nothing here fails a build.
#
#   bench/claimed_size.sh    uses build/ (or $PICTOVERT_BUILD_DIR), builds pictovert-cli if needed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
cli=$build/cli/pictovert-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in cjpeg perl; do
  command -v "$tool" >/dev/null || { echo "claimed_size: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "claimed_size: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target pictovert-cli -j 2
fi

# The files, each with a line saying what it holds. Perl's pack writes the little-endian fields.
cd "$work"
perl - <<'EOF'
use strict;
my ($W, $H) = (65500, 65500);
my $grey = join '', map { pack 'C4', $_, $_, $_, 0 } 0 .. 255;
sub bitmap {
    my ($name, $bits, $compression, $table, $data) = @_;
    my $header = pack 'VllvvVVllVV', 40, $W, $H, 1, $bits, $compression, 0, 2835, 2835, 0, 0;
    my $offset = 14 + length($header) + length($table);
    open my $out, '>:raw', "$name.bmp" or die;
    print $out 'BM', pack('VvvV', $offset + length $data, 0, 0, $offset), $header, $table, $data;
}
# 24 bits, 100 bytes of pixel data: the rest of the picture is black.
bitmap('rgb24-100-bytes', 24, 0, '', "\x80" x 100);
# 24 bits with a megabyte of pixel data (the first rows).
bitmap('rgb24-1-megabyte', 24, 0, '', join '', map { chr(($_ * 7) & 255) } 0 .. 999_999);
# 1 bit, two-colour table, 100 bytes.
bitmap('mono-100-bytes', 1, 0, substr($grey, 0, 8), "\x55" x 100);
# 32 bits through 10-10-10 channel masks, each wider than a byte; 100 bytes.
bitmap('masked32-100-bytes', 32, 3, pack('VVV', 0x3FF00000, 0x000FFC00, 0x000003FF), "\x12" x 100);
# 8-bit run-length: two runs, then end of bitmap.
bitmap('rle8-8-bytes', 8, 1, $grey, pack('C*', 20, 200, 0, 0, 30, 100, 0, 1));
# 8-bit run-length: a run and an end-of-line for every row, so every row has commands of its own.
bitmap('rle8-every-row', 8, 1, $grey, join '', map { pack 'C4', 255, $_ & 255, 0, 0 } 1 .. $H);
# 8-bit run-length: six short runs per row, close to a megabyte of commands.
bitmap('rle8-dense', 8, 1, $grey, join '', map { (pack 'C2', 7, $_ & 255) x 6 . "\0\0" } 1 .. $H);
# 4-bit run-length: an absolute stretch of six pixels in every row.
bitmap('rle4-absolute', 4, 2, substr($grey, 0, 64), pack('C8', 0, 6, 0x12, 0x34, 0x56, 0, 0, 0) x $H);
EOF

measure() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "%e %U %M" -o time.txt "$@" >/dev/null 2>err.txt || { echo "$label: failed: $(cat err.txt)"; return; }
  read -r wall user rss <time.txt
  printf '%-22s %8s s wall %8s s cpu %8s KiB peak\n' "$label" "$wall" "$user" "$rss"
}

mkdir -p out
echo "pictovert-cli on files claiming 65500 x 65500 pixels:"
for file in *.bmp; do
  printf '%9s bytes  ' "$(stat -c %s "$file")"
  measure "${file%.bmp}" "$cli" -q 80 -o out -j 1 "$file"
  rm -f out/*
done
echo "the yardstick:"
printf '%9s        ' ""
{ printf 'P6\n65500 65500\n255\n'; head -c $((65500 * 65500 * 3)) /dev/zero; } |
  measure "cjpeg, black stream" cjpeg -quality 80 -dct int -sample 2x2
