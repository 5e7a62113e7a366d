#!/usr/bin/env bash
# Starts Leafwright under Xvfb on a copy of its program folder, fills a sample project, builds
# it, and saves a picture of each wizard step and of the saved projects to docs/screenshots/.
# Usage: screenshots.sh [BUILD_DIR]   (default: build; built first when missing)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
if [ ! -x "$build/Leafwright/leafwright" ]; then
  bash "$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target leafwright-screenshot-tour >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The copy is the program folder the tour writes into (Projects.ini, the sample site), so the
# build's own folder is left as it was.
cp -r "$build/Leafwright" "$work/Leafwright"
rm -f "$work/Leafwright/Projects.ini"
out="$here/docs/screenshots"
mkdir -p "$out"

TMPDIR="$work" xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$build/tools-bin/leafwright-screenshot-tour" "$work/Leafwright" "$out"
ls -1 "$out"
