#!/usr/bin/env bash
# Builds the Debian packages of Pictovert with CPack from the install rules: pictovert-cli (the
# converter) and pictovert (the window). They are built in a folder of their own, build-package/
# (PICTOVERT_BUILD_DIR picks another), configured as a Debian package build is: installed under
# /usr, compiled and linked with the flags dpkg-buildflags gives, every hardening feature on. The
# packages go to its package/ folder; their paths are printed last, one a line.
# With --check, the packages are then held against Debian's checkers: lintian, with its pedantic and
# informational tags shown, on both; desktop-file-validate and appstreamcli on the desktop entry and
# the metainfo (scripts/install-deps.sh --tests installs them). An error or a warning fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export PICTOVERT_BUILD_DIR=${PICTOVERT_BUILD_DIR:-$root/build-package}
build=$PICTOVERT_BUILD_DIR
check=false
[ "${1:-}" = "--check" ] && check=true

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes no preprocessor flags of their own: they go with the compilers' flags.
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CMAKE_BUILD_TYPE=None "$root/scripts/build.sh" -DPICTOVERT_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/cpack.log") || {
    cat "$build/cpack.log" >&2
    exit 1
}
debs=()
for name in pictovert-cli pictovert; do
    found=("$build"/package/"$name"_*.deb)
    [ -f "${found[0]}" ] || { echo "package.sh: no package $name was made" >&2; exit 1; }
    debs+=("${found[0]}")
done

if $check; then
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$build"/package/pictovert_*.deb "$unpacked"
  echo "== desktop-file-validate" >&2
  desktop-file-validate "$unpacked"/usr/share/applications/*.desktop >&2
  echo "== appstreamcli validate" >&2
  appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >&2
  echo "== lintian" >&2
  # Root is warned against; the checks are the same.
  lintian --fail-on error,warning --display-info --pedantic "${debs[@]}" >&2 \
      2> >(grep -v 'running with root privileges' >&2)
fi
printf '%s\n' "${debs[@]}"
