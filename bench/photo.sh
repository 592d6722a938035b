#!/usr/bin/env bash
# One of the benchmarks' photograph-like inputs, made with ImageMagick: a plasma fractal, softened
# a little, with some sensor noise, as an uncompressed bottom-up 24-bit bitmap. The same seed and
# size always give the same picture.
#
#   bench/photo.sh SEED WIDTHxHEIGHT OUT.bmp
set -euo pipefail
[ $# = 3 ] || { echo "usage: bench/photo.sh SEED WIDTHxHEIGHT OUT.bmp" >&2; exit 2; }
if command -v magick >/dev/null; then im=(magick)
elif command -v convert-im6.q16 >/dev/null; then im=(convert-im6.q16)  # skip any wrapper named convert
else im=(convert)
fi
# Written beside the target and renamed, so an interrupted run leaves no half picture behind.
"${im[@]}" -seed "$1" -size "$2" plasma:fractal -blur 0x0.6 -attenuate 0.3 +noise Gaussian \
  -type TrueColor -compress None BMP3:"$3.tmp"
mv "$3.tmp" "$3"
