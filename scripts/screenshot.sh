#!/usr/bin/env bash
# Takes the README's picture of the window (docs/screenshot.png, or the file named as $1): the
# built program under a private X display with a window manager, started with a few bitmaps on its
# command line and a settings file that holds a destination history and a quality.
# Run it after ./test.sh (it needs the tests' tools: Xvfb, openbox, xdotool, ImageMagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
output=$(realpath -m "${1:-$root/docs/screenshot.png}")
[ -x "$build/app/pictovert" ] || { echo "screenshot.sh: build the program first (./test.sh)" >&2; exit 1; }

# A fixed folder, so that the paths in the picture are the same on every run.
demo=/tmp/pictovert-screenshot
rm -rf "$demo"
mkdir -p "$demo/bin" "$demo/run" "$demo/config" "$demo/スキャン"
chmod 700 "$demo/run"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$demo"
}
trap cleanup EXIT

cp "$build/app/pictovert" "$demo/bin/pictovert"
cat >"$demo/bin/pictovert.ini" <<INI
[HistoryCombo]
HistoryFile[0]=/home/hanako/写真/2024-夏
HistoryFile[1]=/home/hanako/写真/アルバム

[HISTORY]
ACTIVE=/home/hanako/写真/2024-夏
TRACKBAR=85
INI
files=()
for name in 海辺-001 海辺-002 花火大会 山の朝 夕焼け; do
  convert -size 64x48 gradient:skyblue-navy "bmp3:$demo/スキャン/$name.bmp"
  files+=("$demo/スキャン/$name.bmp")
done

Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$demo/display" 2>"$demo/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$demo/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$demo/display")
openbox --sm-disable >"$demo/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null && break; sleep 0.1; done

(cd "$demo" && exec env XDG_RUNTIME_DIR="$demo/run" XDG_CONFIG_HOME="$demo/config" "$demo/bin/pictovert" "${files[@]}" \
  >"$demo/program.log" 2>&1) &
pids+=($!)
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Pictovert - Ver' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot.sh: the window did not appear: $(cat "$demo/program.log")" >&2; exit 1; }
sleep 1
mkdir -p "$(dirname "$output")"
# The window with the window manager's frame around it, as a desktop shows it.
import -silent -frame -window "$window" -strip "png:$output"
echo "$output"
