#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pictovert with any file names given.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
# Only the programs: the tests and what they need come with ./test.sh.
"$root/scripts/build.sh" -DPICTOVERT_BUILD_TESTS=OFF
if [ -x "$root/build/app/pictovert" ]; then
  exec "$root/build/app/pictovert" "$@"
fi
exec "$root/build/cli/pictovert-cli" --help
