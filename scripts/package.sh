#!/usr/bin/env bash
# Builds the Debian package leafwright_<version>_amd64.deb in a build folder and prints its path.
# The build takes Debian's hardening flags as a Debian package build sets them (dpkg-buildflags
# with hardening=+all): _FORTIFY_SOURCE=2, the strong stack protector, format-string checks and
# a relocation table made read-only at start (-z relro -z now); gcc makes position-independent
# programs (PIE) on Debian by default.
# Usage: package.sh [BUILD_FOLDER [extra cmake arguments...]]   (default: build-package)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
[ "$#" -eq 0 ] || shift

eval "$(cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS; the flags are given on every configure, so that a build folder made
# before takes them too.
bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEAFWRIGHT_BUILD_TESTS=OFF -DLEAFWRIGHT_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" "$@"
rm -f "$build"/leafwright_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/leafwright_*.deb
