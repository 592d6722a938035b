#!/usr/bin/env bash
# Installs, from Debian packages, whatever building, running and testing Pictovert needs and is
# not there yet. Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-translations-l10n
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libgtest-dev libxcb1-dev
  xvfb xauth x11-utils xdotool imagemagick openbox wmctrl
  hyperfine time strace
  fonts-ipafont-gothic fonts-noto-cjk
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
