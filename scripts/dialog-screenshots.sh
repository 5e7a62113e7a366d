#!/usr/bin/env bash
# Pictures of the three editor dialogs for the documentation, drawn headless.
# Usage: dialog-screenshots.sh [BUILD_DIR]  (default: build). Writes docs/screenshots/dialog-*.png.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
out="$here/docs/screenshots"
mkdir -p "$out"
cmake --build "$build" --target HTMLEditFormTest HTMLFormTest AddFilesFormTest >/dev/null
for test in HTMLEditFormTest HTMLFormTest AddFilesFormTest; do
  program="$(find "$build" -type f -name "$test" -perm -u+x | head -n 1)"
  [ -n "$program" ] || { echo "not built: $test" >&2; exit 1; }
  QT_QPA_PLATFORM=offscreen LEAFWRIGHT_SCREENSHOT_DIR="$out" "$program" screenshot >/dev/null
done
ls -1 "$out"/dialog-*.png
