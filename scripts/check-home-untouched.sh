#!/usr/bin/env bash
# Runs a command (CI: ./test.sh, the whole suite) with a home of its own whose configuration folder
# holds what a user's would (Qt's shared QtProject.conf, Pictovert's settings), and fails when the
# command changed anything in that folder: the suite must never touch the configuration of whoever
# runs it. Usage: scripts/check-home-untouched.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
home=$(mktemp -d /tmp/pictovert-home-check-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/pictovert"
printf '[FileDialog]\nhistory=@Invalid()\nlastVisited=file:///home/user\n' >"$home/.config/QtProject.conf"
printf '[HISTORY]\nACTIVE=/home/user/photos\nTRACKBAR=55\n' >"$home/.config/pictovert/pictovert.ini"

# Every entry with its type, mode and contents, so that a new, removed or changed one shows.
snapshot() {
  (cd "$home/.config" && find . -printf '%y %m %p\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}
before=$(snapshot)
# The configuration folder is the home's own, as on a desktop where XDG_CONFIG_HOME is not set.
status=0
env -u XDG_CONFIG_HOME HOME="$home" "$@" || status=$?
after=$(snapshot)
if [ "$before" != "$after" ]; then
  echo "check-home-untouched: the run changed the home's configuration folder:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
echo "check-home-untouched: the home's configuration folder is as it was" >&2
exit "$status"
