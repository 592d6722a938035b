#!/usr/bin/env bash
# The two Debian packages in the real system, as root meets them (CI runs this on a machine of its
# own): installs them with apt-get, runs the installed pictovert-cli, starts /usr/bin/pictovert once
# as root on a private X display and closes it with its exit button, as a user would; checks that
# nothing but packaged files appeared beside the programs and that the settings went to root's
# configuration folder; then purges both packages and checks that none of their files remain. Arguments: the two .deb files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-installed-packages.sh: needs root" >&2; exit 1; }
[ $# -eq 2 ] || { echo "usage: check-installed-packages.sh PICTOVERT-CLI.deb PICTOVERT.deb" >&2; exit 2; }

export PICTOVERT_BINARY_DIR=${PICTOVERT_BUILD_DIR:-$root/build-package}
source "$root/tests/e2e/lib/x11.sh"
source "$root/tests/e2e/lib/main_window.sh"
e2e_setup installed_packages
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq pictovert pictovert-cli >/dev/null; }
trap 'purge 2>/dev/null || true; e2e_cleanup' EXIT

programs_before=$(ls -A /usr/bin)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$(realpath "$1")" "$(realpath "$2")" >"$E2E_TMP/apt.log" 2>&1 ||
    e2e_fail "apt-get install: $(cat "$E2E_TMP/apt.log")"
version=$(dpkg-query -W -f='${Version}' pictovert)
[ "$(dpkg-query -W -f='${Version}' pictovert-cli)" = "$version" ] || e2e_fail "the two packages' versions differ"
said=$(/usr/bin/pictovert-cli --version)
[ "$said" = "pictovert-cli (Pictovert) $version" ] || e2e_fail "installed pictovert-cli --version: $said"

# The window, once, as root: root may write into /usr/bin, and must not.
config=${XDG_CONFIG_HOME:-$HOME/.config}/pictovert/pictovert.ini
touch "$E2E_TMP/started"
e2e_start_display
mkdir -m 700 "$E2E_TMP/run"
(cd / && exec env XDG_RUNTIME_DIR="$E2E_TMP/run" /usr/bin/pictovert >"$E2E_TMP/program.log" 2>&1) &
E2E_PROGRAM=$!
E2E_PIDS+=($E2E_PROGRAM)
main=$(e2e_wait_window "Pictovert - Ver${version//./\\.}")
sleep 0.3
e2e_click "$main" $EXIT_BUTTON
e2e_wait_program_end
[ "$config" -nt "$E2E_TMP/started" ] || e2e_fail "the settings did not go to $config"
# What the packages' dependencies install there (xdg-open, a terminal chosen through the
# alternatives) belongs to a package; anything else is something the window wrote.
stray=""
for program in $(comm -13 <(echo "$programs_before") <(ls -A /usr/bin) | grep -vx -e pictovert -e pictovert-cli || true); do
    dpkg -S "/usr/bin/$program" >/dev/null 2>&1 || dpkg -S "/bin/$program" >/dev/null 2>&1 && continue
    [[ "$(readlink "/usr/bin/$program")" == /etc/alternatives/* ]] && continue
    stray+=" $program"
done
[ -z "$stray" ] || e2e_fail "appeared in /usr/bin, from no package:$stray"

files=$(dpkg -L pictovert pictovert-cli | while read -r path; do [ -d "$path" ] || echo "$path"; done)
purge
for package in pictovert pictovert-cli; do
    ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep "ok installed" >/dev/null || e2e_fail "$package is still installed"
done
left=$(while read -r path; do [ ! -e "$path" ] || echo "$path"; done <<<"$files")
[ -z "$left" ] || e2e_fail "left after the purge: $left"
[ ! -e /usr/bin/pictovert.ini ] || e2e_fail "left after the purge: /usr/bin/pictovert.ini"
e2e_note "pictovert $version: installed, the window ran as root and kept its settings in $config, purged without a trace"
