#!/usr/bin/env bash
# Installs, from Debian packages, whatever building and running Pictovert needs and is not there
# yet; with --tests, also what the tests, the benchmarks, the fuzzer and the package checks need;
# with --clean-root, also what scripts/check-clean-root.sh needs. Safe to run again: it only
# installs what is missing.
set -euo pipefail

# Building and running: compiler and build tools, Qt, libjpeg, Little CMS (a bitmap's calibrated
# colours made into an ICC profile), the icon renderer, a Japanese font.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-translations-l10n
  qt6-qpa-plugins
  # Qt's Wayland plugin, for the window in a Wayland session (QT_QPA_PLATFORM=wayland).
  qt6-wayland
  libjpeg62-turbo-dev liblcms2-dev libxcb1-dev
  librsvg2-bin
  fonts-ipafont-gothic
)

test_packages=(
  libgtest-dev libjpeg-turbo-progs
  liblcms2-utils  # jpgicc: a JPEG's colours through its profile, to look at beside the bitmap
  xvfb xauth x11-utils xdotool imagemagick openbox wmctrl
  hyperfine time strace
  fonts-noto-cjk
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian file parallel man-db
  locales  # pictovert-cli and the manual pages tried under English and Japanese locales
  clang-format
  # File systems the tests mount (memory cards through FUSE, FAT, sshfs to a local sftp server)
  # and the tools that make and take them down again.
  exfatprogs exfat-fuse fusefat dosfstools sshfs openssh-sftp-server procps bindfs fuse3
  # A headless Wayland compositor (with its screenshot tool) for the window's Wayland run, and the
  # accessibility bus and its Python client that run reads and drives the window through.
  weston dbus-daemon at-spi2-core python3-dbus
  # e2e/single_instance_other_user.sh: another user's socket on the address the claim once had
  python3-minimal
)

# A clean Debian root to try the packages in.
clean_root_packages=(mmdebstrap)

case "${1:-}" in
  --tests) packages+=("${test_packages[@]}") ;;
  --clean-root) packages+=("${test_packages[@]}" "${clean_root_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep "install ok installed" >/dev/null || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the tests run pictovert-cli and `man` under, generated once.
if [ "${1:-}" = --tests ] || [ "${1:-}" = --clean-root ]; then
  generate=()
  for locale in en_US ja_JP; do
    locale -a 2>/dev/null | grep -ix "$locale.utf-\?8" >/dev/null || generate+=("$locale.UTF-8 UTF-8")
  done
  if ((${#generate[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    for line in "${generate[@]}"; do
      grep -qx "$line" /etc/locale.gen 2>/dev/null || echo "$line" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
fi
