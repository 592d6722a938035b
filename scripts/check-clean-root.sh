#!/usr/bin/env bash
# Tries the Debian packages where nothing else is installed, as a newcomer meets them: builds a clean
# Debian 12 root with mmdebstrap (once), then, for each package, with and without its Recommends,
# installs it there with apt-get into a fresh copy of that root, counts the packages apt added,
# converts a bitmap with pictovert-cli and, for the window's package, starts the window on a private
# X display, takes a screenshot and closes it with its exit button. Prints a table of the counts; the
# screenshots go to the packages' build folder (build-package/clean-root/).
# Takes minutes and needs the network to Debian's archive, root, and
# `scripts/install-deps.sh --clean-root`. With no arguments, the packages are built first
# (scripts/package.sh); or name the two .deb files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-clean-root.sh: needs root (chroot and mounts)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "check-clean-root.sh: run scripts/install-deps.sh --clean-root first" >&2; exit 1; }

if [ $# -eq 2 ]; then
    debs=("$(realpath "$1")" "$(realpath "$2")")
else
    packages=$("$root/scripts/package.sh")
    mapfile -t debs <<<"$packages"
fi
cli_deb= window_deb=
for deb in "${debs[@]}"; do
    case "$(dpkg-deb -f "$deb" Package)" in
        pictovert-cli) cli_deb=$deb ;;
        pictovert) window_deb=$deb ;;
    esac
done
[ -n "$cli_deb" ] && [ -n "$window_deb" ] || { echo "check-clean-root.sh: need both packages, got: ${debs[*]}" >&2; exit 1; }
version=$(dpkg-deb -f "$window_deb" Version)

export PICTOVERT_BINARY_DIR=${PICTOVERT_BUILD_DIR:-$root/build-package}
source "$root/tests/e2e/lib/x11.sh"
source "$root/tests/e2e/lib/main_window.sh"
e2e_setup clean-root
E2E_SHOTS=$PICTOVERT_BINARY_DIR/clean-root
mkdir -p "$E2E_SHOTS"

# The roots live outside the run's folder, which is removed at the end: whatever is mounted in a
# root is unmounted before anything is removed.
work=$(mktemp -d /var/tmp/pictovert-clean-root-XXXXXX)
mounts=()
unmount_all() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    mounts=()
}
# Removes folder $1 unless something is still mounted in it (a bind mount of the host's folders
# would take them with it).
remove_unmounted() {
    if findmnt -rn -o TARGET | grep "^$1" >/dev/null; then
        echo "check-clean-root.sh: still mounted under $1; left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}
finish() {
    unmount_all
    remove_unmounted "$work" || true
    e2e_cleanup
}
trap finish EXIT
bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounts+=("$2")
}

# 1. The clean root: Debian 12 with apt and nothing more, its package lists kept for apt-get.
e2e_note "building a clean Debian 12 root"
mmdebstrap --quiet --variant=apt --skip=cleanup/apt/lists bookworm "$work/base" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
# Downloads are shared between the tries.
mkdir -p "$work/archives/partial"

convert -size 64x48 gradient:red-blue "bmp3:$E2E_TMP/gradient.bmp"
e2e_start_display
display_number=${DISPLAY#:}

# Installs into a fresh root: $1 the try's name, $2 "with" or "without" Recommends, then the packages.
# Sets `added` to the number of packages apt added, `fonts` to the font packages there. (Not run in a subshell: the mounts it makes
# must be known to unmount_all.)
try_install() {
    local name=$1 recommends=$2 target=$work/$1
    shift 2
    cp -a "$work/base" "$target"
    bind /proc "$target/proc"
    bind /dev "$target/dev"
    bind "$work/archives" "$target/var/cache/apt/archives"
    bind /tmp/.X11-unix "$target/tmp/.X11-unix"
    mkdir -p "$target/tmp/in" "$target/tmp/out" "$target/tmp/debs"
    cp "$E2E_TMP/gradient.bmp" "$target/tmp/in/"
    local packages=() deb
    for deb in "$@"; do
        cp "$deb" "$target/tmp/debs/"
        packages+=("/tmp/debs/$(basename "$deb")")
    done
    local before after option=()
    [ "$recommends" = with ] || option=(--no-install-recommends)
    before=$(chroot "$target" dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii')
    DEBIAN_FRONTEND=noninteractive chroot "$target" apt-get install -y -qq "${option[@]}" "${packages[@]}" \
        >"$E2E_TMP/$name.apt.log" 2>&1 || e2e_fail "apt-get install in $name: $(tail -n 20 "$E2E_TMP/$name.apt.log")"
    after=$(chroot "$target" dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii')
    added=$((after - before))
    fonts=$(chroot "$target" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 'fonts-*' 2>/dev/null |
        awk '$1 == "ii" {print $2}' | paste -sd ' ' - || true)
}

# Converts the bitmap in the root of try $1 with pictovert-cli.
try_convert() {
    local target=$work/$1
    chroot "$target" pictovert-cli -o /tmp/out /tmp/in/gradient.bmp >"$E2E_TMP/$1.cli.log" 2>&1 ||
        e2e_fail "pictovert-cli in $1: $(cat "$E2E_TMP/$1.cli.log")"
    [ "$(identify -format '%m %wx%h' "$target/tmp/out/gradient.jpg")" = "JPEG 64x48" ] ||
        e2e_fail "pictovert-cli in $1 wrote no 64x48 JPEG"
}

# Starts the window in the root of try $1 with the bitmap listed, takes a screenshot, closes it.
try_window() {
    local target=$work/$1 main
    (exec chroot "$target" env -i DISPLAY=":$display_number" HOME=/root PATH=/usr/bin:/bin \
        pictovert /tmp/in/gradient.bmp >"$E2E_TMP/program.log" 2>&1) &
    E2E_PROGRAM=$!
    E2E_PIDS+=($E2E_PROGRAM)
    main=$(e2e_wait_window "Pictovert - Ver${version//./\\.}")
    sleep 1
    e2e_screenshot "$1"
    e2e_click "$main" $EXIT_BUTTON
    e2e_wait_program_end
}

declare -A counts window_fonts
for recommends in without with; do
    name=cli-$recommends
    e2e_note "pictovert-cli, $recommends Recommends"
    try_install "$name" "$recommends" "$cli_deb"
    counts[$name]=$added
    try_convert "$name"
    unmount_all
    remove_unmounted "$work/$name"

    name=window-$recommends
    e2e_note "pictovert, $recommends Recommends"
    try_install "$name" "$recommends" "$cli_deb" "$window_deb"
    counts[$name]=$added
    window_fonts[$recommends]=$fonts
    try_convert "$name"
    try_window "$name"
    unmount_all
    remove_unmounted "$work/$name"
done

echo
echo "Packages apt-get added to a clean Debian 12 root (the packages themselves included):"
printf '  %-14s %20s %17s\n' package "without Recommends" "with Recommends"
printf '  %-14s %20s %17s\n' pictovert-cli "${counts[cli-without]}" "${counts[cli-with]}"
printf '  %-14s %20s %17s\n' pictovert "${counts[window-without]}" "${counts[window-with]}"
echo "Font packages the window's package brought: ${window_fonts[without]:-none} (without Recommends)," \
    "${window_fonts[with]:-none} (with Recommends)"
echo "Screenshots of the window: $E2E_SHOTS/clean-root-window-{without,with}.png"
