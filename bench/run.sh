#!/usr/bin/env bash
# Benchmark of pictovert-cli beside the tools a user would otherwise run (cjpeg, ImageMagick) and
# beside the floor (libjpeg-turbo alone with the program's settings), all in one run, printing
# times, peak memory and the ratios the project aims for. Not a test: nothing here fails a build.
#
#   bench/run.sh                  uses build/ (or $PICTOVERT_BUILD_DIR), builds pictovert-cli if needed
#   BENCH_RUNS=20 bench/run.sh    more timed runs per command (default 10; the batch gets a third)
#   BENCH_PRIORITY=1 bench/run.sh on a machine shared with other work (needs root): runs in a
#                                 session of its own at the highest priority, so the measured
#                                 processes get their cores nearly as if the machine were idle
#
# Inputs are made once with ImageMagick (bench/photo.sh: photo-like, a plasma fractal with a little
# sensor noise) and kept in $PICTOVERT_BENCH_DIR (default /tmp/pictovert-bench) for later runs.
set -euo pipefail

# Plain niceness does nothing against other sessions while the kernel groups tasks by session
# (autogroup), so the priority goes to a fresh session's group as well.
if [ "${BENCH_PRIORITY:-0}" = 1 ] && [ -z "${PICTOVERT_BENCH_PRIORITIZED:-}" ]; then
  export PICTOVERT_BENCH_PRIORITIZED=1
  exec setsid -w nice -n -20 bash -c \
    'echo -20 2>/dev/null >/proc/self/autogroup || echo "bench: cannot raise the session priority" >&2; exec bash "$0" "$@"' \
    "$0" "$@"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
work=${PICTOVERT_BENCH_DIR:-${TMPDIR:-/tmp}/pictovert-bench}
runs=${BENCH_RUNS:-10}
batch_runs=$(( runs > 9 ? runs / 3 : 3 ))
cli=$build/cli/pictovert-cli

# ---- tools ----
if command -v magick >/dev/null; then im=(magick)
elif command -v convert-im6.q16 >/dev/null; then im=(convert-im6.q16)  # skip any wrapper named convert
else im=(convert)
fi
for tool in cjpeg "${im[0]}" g++; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
have_hyperfine=0
command -v hyperfine >/dev/null && have_hyperfine=1

if [ ! -x "$cli" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target pictovert-cli -j 2
fi
mkdir -p "$work"
floor=$work/encode_floor
if [ ! -x "$floor" ] || [ "$root/bench/encode_floor.cpp" -nt "$floor" ]; then
  g++ -O2 -std=c++20 -o "$floor" "$root/bench/encode_floor.cpp" -ljpeg
fi

# ---- inputs ----
# Field at a byte offset of a bitmap file, little-endian, as an unsigned number.
field() { od -An -t"u$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
make_inputs() {
  cd "$work"
  if [ ! -f big24.bmp ]; then
    echo "bench: making the 12-megapixel inputs (once)..." >&2
    "$root/bench/photo.sh" 1 4000x3000 big24.bmp
  fi
  if [ ! -f big8.bmp ]; then
    "${im[@]}" big24.bmp -colors 256 -type Palette -compress None BMP3:big8.tmp && mv big8.tmp big8.bmp
  fi
  if [ ! -f batch/199.bmp ]; then
    echo "bench: making the 200 inputs of 640x480 (once)..." >&2
    mkdir -p batch
    seq -w 0 199 | xargs -P "$(nproc)" -I{} "$root/bench/photo.sh" 1{} 640x480 batch/{}.bmp
  fi
  # The measurement means nothing if the inputs are not what the table says they are.
  [ "$(field big24.bmp 28 2)" = 24 ] && [ "$(field big24.bmp 30 4)" = 0 ] && [ "$(field big24.bmp 22 4)" = 3000 ] \
    || { echo "bench: big24.bmp is not a bottom-up uncompressed 24-bit bitmap" >&2; exit 1; }
  [ "$(field big8.bmp 28 2)" = 8 ] && [ "$(field big8.bmp 30 4)" = 0 ] \
    || { echo "bench: big8.bmp is not an uncompressed 8-bit bitmap" >&2; exit 1; }
  [ "$(field batch/000.bmp 28 2)" = 24 ] || { echo "bench: batch inputs are not 24-bit" >&2; exit 1; }
  cd - >/dev/null
}
make_inputs
out=$work/out
rm -rf "$out"
mkdir -p "$out"
# Every measured command writes into a folder of its own, emptied before each run: replacing a
# file costs ext4 an immediate flush (its guard for programs that rewrite files in place), a
# charge of the file system and not of the converter, and one that would vary with the run order.
cat >"$work/fresh.sh" <<'EOF'
rm -rf "$1" && mkdir -p "$1"
EOF

# The loops a user would write for the other tools: one process per file.
cat >"$work/batch_cjpeg.sh" <<EOF
for f in "$work"/batch/*.bmp; do n=\${f##*/}; cjpeg -quality 80 -outfile "$out/batchcjpeg/\${n%.bmp}.jpg" "\$f"; done
EOF
cat >"$work/batch_im.sh" <<EOF
for f in "$work"/batch/*.bmp; do n=\${f##*/}; ${im[*]} "\$f" -quality 80 "$out/batchim/\${n%.bmp}.jpg"; done
EOF
batch_files=("$work"/batch/*.bmp)
# Two independent single-threaded runs at once, half the files each: the most that two workers
# can get from this machine at this moment, whatever the program does. When -j 2 falls short of
# twice -j 1 but keeps up with this, the machine is short of cores, not the program of scaling.
half=$(( ${#batch_files[@]} / 2 ))
cat >"$work/batch_halves.sh" <<EOF
"$cli" -j 1 -o "$out/batchhalves" ${batch_files[*]:0:half} &
"$cli" -j 1 -o "$out/batchhalves" ${batch_files[*]:half}
wait
EOF

# ---- measuring ----
declare -A median stddev cpu rss
# measure KEY RUNS COMMAND... : median and standard deviation of the wall time, in ms, and the
# processor time (user + system, all threads) with hyperfine: on a busy machine the wall time of a
# parallel run says little, the processor time still does. $warmup runs (default 2) go first.
# The command writes into $out/KEY, which is emptied before every run.
measure() {
  local key=$1 count=$2
  shift 2
  local prepare=(bash "$work/fresh.sh" "$out/$key")
  "${prepare[@]}"
  if ((have_hyperfine)); then
    local csv=$work/hyperfine.csv
    hyperfine -N --style none --warmup "${warmup:-2}" --runs "$count" --export-csv "$csv" \
      --prepare "$(printf '%q ' "${prepare[@]}")" "$(printf '%q ' "$@")" >/dev/null
    # command,mean,stddev,median,user,system,min,max (seconds)
    median[$key]=$(awk -F, 'NR==2 { printf "%.1f", $4 * 1000 }' "$csv")
    stddev[$key]=$(awk -F, 'NR==2 { printf "%.1f", $3 * 1000 }' "$csv")
    cpu[$key]=$(awk -F, 'NR==2 { printf "%.1f", ($5 + $6) * 1000 }' "$csv")
  else
    cpu[$key]=-
    local times=() i start
    for ((i = 0; i < ${warmup:-2}; i++)); do "${prepare[@]}"; "$@" >/dev/null 2>&1; done  # warm the page cache
    for ((i = 0; i < count; i++)); do
      "${prepare[@]}"
      start=$(date +%s%N)
      "$@" >/dev/null 2>&1
      times+=($(( $(date +%s%N) - start )))
    done
    median[$key]=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1e6 }')
    stddev[$key]=$(printf '%s\n' "${times[@]}" | awk '{ s += $1; q += $1 * $1 } END { m = s / NR; printf "%.1f", sqrt(q / NR - m * m) / 1e6 }')
  fi
}
# peak KEY COMMAND... : the largest resident set of the process, in MB (median of three runs).
peak() {
  local key=$1 i
  shift
  local kb=()
  for i in 1 2 3; do
    /usr/bin/time -o "$work/rss.txt" -f '%M' "$@" >/dev/null 2>&1
    kb+=($(tail -1 "$work/rss.txt"))
  done
  rss[$key]=$(printf '%s\n' "${kb[@]}" | sort -n | awk 'NR == 2 { printf "%.1f", $1 / 1024 }')
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "bench: timing ($runs runs each, $batch_runs for the batches; $(nproc) cores)..." >&2
for depth in 24 8; do
  bmp=$work/big$depth.bmp
  measure "cli$depth" "$runs" "$cli" -j 1 -o "$out/cli$depth" "$bmp"
  measure "cjpeg$depth" "$runs" cjpeg -quality 80 -outfile "$out/cjpeg$depth/big$depth.jpg" "$bmp"
  measure "im$depth" "$runs" "${im[@]}" "$bmp" -quality 80 "$out/im$depth/big$depth.jpg"
  measure "floor$depth" "$runs" "$floor" --stream "$bmp" "$out/floor$depth/big$depth.jpg"
  peak "cli$depth" "$cli" -j 1 -o "$out/cli$depth" "$bmp"
  peak "cjpeg$depth" cjpeg -quality 80 -outfile "$out/cjpeg$depth/big$depth.jpg" "$bmp"
  peak "im$depth" "${im[@]}" "$bmp" -quality 80 "$out/im$depth/big$depth.jpg"
  peak "floor$depth" "$floor" --stream "$bmp" "$out/floor$depth/big$depth.jpg"
  read -r encode_ms read_ms < <("$floor" --memory "$bmp" "$runs" | sed 's/[a-z_]*=//g')
  median[encode$depth]=$encode_ms
  median[read$depth]=$read_ms
done
measure batch1 "$batch_runs" "$cli" -j 1 -o "$out/batch1" "${batch_files[@]}"
measure batch2 "$batch_runs" "$cli" -j 2 -o "$out/batch2" "${batch_files[@]}"
measure batchall "$batch_runs" "$cli" -o "$out/batchall" "${batch_files[@]}"
measure batchhalves "$batch_runs" bash "$work/batch_halves.sh"
measure batchcjpeg "$batch_runs" bash "$work/batch_cjpeg.sh"
# ImageMagick needs some 20 s for the batch: one run, on inputs the other tools left in the cache.
warmup=0 measure batchim 1 bash "$work/batch_im.sh"

# ---- report ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v goal="$2" -v dir="$3" 'BEGIN { ok = dir == "min" ? v >= goal : v <= goal; print ok ? "met" : "MISSED" }'; }
same() { cmp -s "$1" "$2" && echo "identical" || echo "DIFFERENT"; }

echo
echo "Pictovert benchmark: $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(uname -r), niceness $(nice), $(cat /proc/self/autogroup 2>/dev/null || echo "no autogroup")"
echo "quality 80; median wall time of $runs runs (batches: $batch_runs, ImageMagick's: 1) after 2 warm-up runs;"
echo "peak RSS median of 3; load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after (wall times"
echo "and the -j 2 ratio only mean something when the machine is otherwise idle; cpu ms still do)"
for depth in 24 8; do
  echo
  if [ "$depth" = 24 ]; then echo "12-megapixel 24-bit bitmap (4000x3000, bottom-up, $(($(stat -c %s "$work/big24.bmp") / 1000000)) MB)"
  else echo "12-megapixel 8-bit palette bitmap (4000x3000, bottom-up, $(($(stat -c %s "$work/big8.bmp") / 1000000)) MB)"; fi
  printf '  %-44s %9s %8s %9s %11s %12s\n' "" "ms" "+-" "cpu ms" "peak MB" "vs cjpeg"
  for tool in cli cjpeg im floor; do
    case $tool in
      cli) name="pictovert-cli -j 1" ;;
      cjpeg) name="cjpeg -quality 80" ;;
      im) name="ImageMagick ${im[0]} -quality 80" ;;
      floor) name="floor: libjpeg-turbo, streaming process" ;;
    esac
    printf '  %-44s %9s %8s %9s %11s %11sx\n' "$name" "${median[$tool$depth]}" "${stddev[$tool$depth]}" \
      "${cpu[$tool$depth]}" "${rss[$tool$depth]}" "$(ratio "${median[cjpeg$depth]}" "${median[$tool$depth]}")"
  done
  printf '  %-44s %9s\n' "floor: encode from memory, in process" "${median[encode$depth]}"
  printf '  %-44s %9s\n' "floor: read the file into warm memory" "${median[read$depth]}"
  echo "  pictovert-cli output vs libjpeg-turbo with the program's settings: $(same "$out/cli$depth/big$depth.jpg" "$out/floor$depth/big$depth.jpg")"
  echo "  pictovert-cli output vs cjpeg -quality 80: $(same "$out/cli$depth/big$depth.jpg" "$out/cjpeg$depth/big$depth.jpg")"
done

echo
echo "batch of ${#batch_files[@]} bitmaps of 640x480, 24-bit"
printf '  %-44s %9s %8s %9s %12s %12s\n' "" "ms" "+-" "cpu ms" "files/s" "vs cjpeg"
for key in batch1 batch2 batchall batchhalves batchcjpeg batchim; do
  case $key in
    batch1) name="pictovert-cli -j 1" ;;
    batch2) name="pictovert-cli -j 2" ;;
    batchall) name="pictovert-cli (all $(nproc) cores)" ;;
    batchhalves) name="two pictovert-cli -j 1 at once, half each" ;;
    batchcjpeg) name="cjpeg loop, one process per file" ;;
    batchim) name="ImageMagick loop, one process per file" ;;
  esac
  printf '  %-44s %9s %8s %9s %12s %11sx\n' "$name" "${median[$key]}" "${stddev[$key]}" "${cpu[$key]}" \
    "$(awk -v n=${#batch_files[@]} -v ms="${median[$key]}" 'BEGIN { printf "%.0f", n * 1000 / ms }')" \
    "$(ratio "${median[batchcjpeg]}" "${median[$key]}")"
done
differing=0
for f in "$out"/batchcjpeg/*.jpg; do cmp -s "$f" "$out/batchall/${f##*/}" || differing=$((differing + 1)); done
echo "  pictovert-cli outputs that differ from cjpeg's: $differing of ${#batch_files[@]}"

speed24=$(ratio "${median[cjpeg24]}" "${median[cli24]}")
batch_speed=$(ratio "${median[batchcjpeg]}" "${median[batchall]}")
scaling=$(ratio "${median[batch1]}" "${median[batch2]}")
machine_scaling=$(ratio "${median[batch1]}" "${median[batchhalves]}")
memory=$(ratio "${rss[cli24]}" "${rss[cjpeg24]}")
echo
echo "goals"
printf '  %-58s %8s  %s\n' "12-MP 24-bit: times as fast as cjpeg (at least 4)" "$speed24" "$(verdict "$speed24" 4 min)"
printf '  %-58s %8s  %s\n' "batch: throughput over a cjpeg loop (at least 8)" "$batch_speed" "$(verdict "$batch_speed" 8 min)"
printf '  %-58s %8s  %s\n' "batch: -j 2 over -j 1 (at least 1.8)" "$scaling" "$(verdict "$scaling" 1.8 min)"
printf '  %-58s %8s\n' "  (two separate processes over -j 1, for comparison)" "$machine_scaling"
printf '  %-58s %8s  %s\n' "12-MP 24-bit: peak RSS as a share of cjpeg's (at most 0.25)" "$memory" "$(verdict "$memory" 0.25 max)"
