#!/usr/bin/env bash
# Builds leafwright-cli, builds the sample article into a site with every template in
# assets/Themes, reads each site in headless Chromium (the same check as the test suite) and
# saves a screenshot of each into BUILD_DIR/site-screenshots/<template>.png (the pictures of
# docs/ are made by scripts/contact-sheet.sh).
# Usage: check-sites.sh [BUILD_DIR] [more check_sites.py options, e.g. --phone or --template Meadow.html]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true
bash "$here/scripts/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target leafwright-cli leafwright_assets
cli="$(sed -n 's/^LEAFWRIGHT_PROGRAM_DIR:PATH=//p' "$build/CMakeCache.txt")/leafwright-cli"
python3 "$here/tests/site/check_sites.py" --cli "$cli" --assets "$here/assets" \
  --screenshots "$build/site-screenshots" "$@"
