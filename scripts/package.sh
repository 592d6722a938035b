#!/usr/bin/env bash
# Builds the Debian package of Pictovert with CPack from the install rules, into build/package/
# (PICTOVERT_BUILD_DIR picks another build folder), and prints its path on the last line.
# With --check, the package is then held against Debian's checkers: lintian on the package,
# desktop-file-validate and appstreamcli on the desktop entry and the metainfo it carries
# (scripts/install-deps.sh --tests installs them). Any error fails the script; warnings are shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTOVERT_BUILD_DIR:-$root/build}
check=false
[ "${1:-}" = "--check" ] && check=true

"$root/scripts/build.sh" >&2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/cpack.log") || {
    cat "$build/cpack.log" >&2
    exit 1
}
debs=("$build"/package/pictovert_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: no package was made" >&2; exit 1; }
deb=${debs[0]}

if $check; then
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$deb" "$unpacked"
  echo "== desktop-file-validate" >&2
  desktop-file-validate "$unpacked"/usr/share/applications/*.desktop >&2
  echo "== appstreamcli validate" >&2
  appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >&2
  echo "== lintian" >&2
  # Root is warned against; the checks are the same.
  lintian --fail-on error --info "$deb" >&2 2> >(grep -v 'running with root privileges' >&2)
fi
echo "$deb"
