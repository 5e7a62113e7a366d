#!/usr/bin/env bash
# Installs what is missing, builds Leafwright and runs the whole test suite twice: in an
# optimised build, and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

echo "== optimised build"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEAFWRIGHT_WERROR=ON
echo "== source format"
cmake --build "$here/build" --target format-check
(cd "$here/build" && ctest --output-on-failure --parallel "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash "$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DLEAFWRIGHT_SANITIZE=ON -DLEAFWRIGHT_BUILD_BENCH=OFF -DLEAFWRIGHT_WERROR=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$here/build-asan" && ctest --output-on-failure --parallel "$jobs")

echo "== fuzzing: each target for a short while on its seed corpus"
bash "$here/scripts/fuzz.sh" "${LEAFWRIGHT_FUZZ_SECONDS:-20}" "$here/build-fuzz"

# The Debian package changes the system (apt install, new users, purge): only in CI.
if [ "${CI:-}" = "true" ]; then
  echo "== Debian package: build, lintian, appstreamcli, install, run as fresh users, purge"
  bash "$here/scripts/package-check.sh" "$here/build-package"
fi
