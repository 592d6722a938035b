#!/usr/bin/env bash
# What pictovert-cli's --optimize and --progressive give and cost, beside cjpeg's -optimize and
# -progressive and ImageMagick at the same quality, in one run: bytes and encode time of each, as
# ratios to pictovert-cli's default file, and whether the decoded pixels are the default file's.
# Not a test: nothing here fails a build.
#
#   bench/encoder_options.sh          uses build/ (or $PICTOVERT_BUILD_DIR), builds pictovert-cli if needed
#   BENCH_RUNS=10 bench/encoder_options.sh   timed runs per command and picture (default 5)
#
# Inputs: the photograph-like bitmaps of the other benchmarks (bench/photo.sh), kept in
# $PICTOVERT_BENCH_DIR (default /tmp/pictovert-bench): the 12-megapixel one of bench/run.sh and
# the ten 1920x1080 ones of bench/window_batch.sh, made here the same way when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
work=${PICTOVERT_BENCH_DIR:-${TMPDIR:-/tmp}/pictovert-bench}
runs=${BENCH_RUNS:-5}
quality=80
cli=$build/cli/pictovert-cli

if command -v magick >/dev/null; then im=(magick)
elif command -v convert-im6.q16 >/dev/null; then im=(convert-im6.q16)  # skip any wrapper named convert
else im=(convert)
fi
for tool in cjpeg djpeg hyperfine "${im[0]}"; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target pictovert-cli -j 2
fi

# ---- inputs ----
mkdir -p "$work/hd-unique"
[ -f "$work/big24.bmp" ] || { echo "bench: making the 12-megapixel input (once)..." >&2; "$root/bench/photo.sh" 1 4000x3000 "$work/big24.bmp"; }
if [ ! -f "$work/hd-unique/9.bmp" ]; then
  echo "bench: making the ten 1920x1080 inputs (once)..." >&2
  seq 0 9 | xargs -P "$(nproc)" -I{} "$root/bench/photo.sh" 2{} 1920x1080 "$work/hd-unique/{}.bmp"
fi
hd=("$work"/hd-unique/*.bmp)
out=$work/options
rm -rf "$out"
mkdir -p "$out"

# ---- the commands: KEY, then how it writes OUTFOLDER/NAME.jpg from one bitmap ----
keys=(default optimize progressive cjpeg cjpeg_optimize cjpeg_progressive im im_progressive)
declare -A label=(
  [default]="pictovert-cli"
  [optimize]="pictovert-cli --optimize"
  [progressive]="pictovert-cli --progressive"
  [cjpeg]="cjpeg -quality $quality"
  [cjpeg_optimize]="cjpeg -quality $quality -optimize"
  [cjpeg_progressive]="cjpeg -quality $quality -progressive"
  [im]="ImageMagick ${im[0]} -quality $quality"
  [im_progressive]="ImageMagick ${im[0]} -quality $quality -interlace JPEG"
)
# command KEY BMP JPG: the command line that writes JPG from BMP, one word per line.
command_for() {
  local key=$1 bmp=$2 jpg=$3
  case $key in
    default) printf '%s\n' "$cli" -j 1 -q "$quality" -o "${jpg%/*}" "$bmp" ;;
    optimize) printf '%s\n' "$cli" -j 1 -q "$quality" --optimize -o "${jpg%/*}" "$bmp" ;;
    progressive) printf '%s\n' "$cli" -j 1 -q "$quality" --progressive -o "${jpg%/*}" "$bmp" ;;
    cjpeg) printf '%s\n' cjpeg -quality "$quality" -outfile "$jpg" "$bmp" ;;
    cjpeg_optimize) printf '%s\n' cjpeg -quality "$quality" -optimize -outfile "$jpg" "$bmp" ;;
    cjpeg_progressive) printf '%s\n' cjpeg -quality "$quality" -progressive -outfile "$jpg" "$bmp" ;;
    im) printf '%s\n' "${im[@]}" "$bmp" -quality "$quality" "$jpg" ;;
    im_progressive) printf '%s\n' "${im[@]}" "$bmp" -quality "$quality" -interlace JPEG "$jpg" ;;
  esac
}

declare -A bytes ms
# run_all SET BMP...: every command on every bitmap of the set, into $out/SET/KEY/; the bytes
# summed and the median wall time of $runs runs summed over the bitmaps.
run_all() {
  local set=$1 key bmp name jpg total_bytes total_ms median
  shift
  for key in "${keys[@]}"; do
    mkdir -p "$out/$set/$key"
    total_bytes=0 total_ms=0
    for bmp in "$@"; do
      name=${bmp##*/}
      jpg=$out/$set/$key/${name%.bmp}.jpg
      mapfile -t cmd < <(command_for "$key" "$bmp" "$jpg")
      # Each run writes a new file: replacing one costs ext4 a flush that is not the encoder's.
      hyperfine -N --style none --warmup 1 --runs "$runs" --export-csv "$out/timing.csv" \
        --prepare "rm -f $(printf '%q' "$jpg")" "$(printf '%q ' "${cmd[@]}")" >/dev/null
      median=$(awk -F, 'NR == 2 { printf "%.3f", $4 * 1000 }' "$out/timing.csv")
      total_ms=$(awk -v a="$total_ms" -v b="$median" 'BEGIN { printf "%.3f", a + b }')
      total_bytes=$((total_bytes + $(stat -c %s "$jpg")))
    done
    bytes[$set.$key]=$total_bytes
    ms[$set.$key]=$total_ms
  done
}

# Whether every file of KEY decodes to the pixels of pictovert-cli's default file.
same_pixels() {
  local set=$1 key=$2 jpg differing=0
  for jpg in "$out/$set/default"/*.jpg; do
    cmp -s <(djpeg -dct int -ppm "$jpg") <(djpeg -dct int -ppm "$out/$set/$key/${jpg##*/}") ||
      differing=$((differing + 1))
  done
  [ "$differing" = 0 ] && echo "identical" || echo "DIFFER in $differing file(s)"
}

# Whether KEY's files are byte for byte OTHER's.
same_files() {
  local set=$1 key=$2 other=$3 jpg differing=0
  for jpg in "$out/$set/$key"/*.jpg; do
    cmp -s "$jpg" "$out/$set/$other/${jpg##*/}" || differing=$((differing + 1))
  done
  [ "$differing" = 0 ] && echo "yes" || echo "NO ($differing differ)"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "bench: timing ($runs runs per command and picture)..." >&2
run_all big "$work/big24.bmp"
run_all hd "${hd[@]}"

# ---- report ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f%%", (a / b - 1) * 100 }'; }
echo
echo "Pictovert encoder options: $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, quality $quality, median of $runs runs"
echo "(whole processes, reading the bitmap included); load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after"
for set in big hd; do
  echo
  if [ "$set" = big ]; then echo "one 12-megapixel photograph (4000x3000, 24-bit)"
  else echo "ten 1920x1080 photographs (24-bit), summed"; fi
  printf '  %-46s %11s %8s %9s %8s  %s\n' "" "bytes" "size" "ms" "time" "pixels vs pictovert-cli"
  for key in "${keys[@]}"; do
    pixels=""
    case $key in optimize | progressive) pixels=$(same_pixels "$set" "$key") ;; esac
    printf '  %-46s %11s %8s %9s %7sx  %s\n' "${label[$key]}" "${bytes[$set.$key]}" \
      "$(percent "${bytes[$set.$key]}" "${bytes[$set.default]}")" "${ms[$set.$key]}" \
      "$(ratio "${ms[$set.$key]}" "${ms[$set.default]}")" "$pixels"
  done
  echo "  files identical to cjpeg's: default $(same_files "$set" default cjpeg), --optimize $(same_files "$set" optimize cjpeg_optimize), --progressive $(same_files "$set" progressive cjpeg_progressive)"
  echo "  pictovert-cli --optimize vs cjpeg -optimize: bytes $(ratio "${bytes[$set.optimize]}" "${bytes[$set.cjpeg_optimize]}"), time $(ratio "${ms[$set.optimize]}" "${ms[$set.cjpeg_optimize]}")"
  echo "  pictovert-cli --progressive vs cjpeg -progressive: bytes $(ratio "${bytes[$set.progressive]}" "${bytes[$set.cjpeg_progressive]}"), time $(ratio "${ms[$set.progressive]}" "${ms[$set.cjpeg_progressive]}")"
  echo "  pictovert-cli --progressive vs ImageMagick: bytes $(ratio "${bytes[$set.progressive]}" "${bytes[$set.im]}"), time $(ratio "${ms[$set.progressive]}" "${ms[$set.im]}")"
done
