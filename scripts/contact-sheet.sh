#!/usr/bin/env bash
# Builds leafwright-cli and makes the pictures of docs/ from the shipped files: a picture of
# every template's first page (docs/site-screenshots/<template>.jpg), the templates' contact
# sheet (docs/contact-sheet-templates.jpg) and the logos' (docs/contact-sheet-logos.jpg).
# Usage: contact-sheet.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
bash "$here/scripts/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target leafwright-cli leafwright_assets
cli="$(sed -n 's/^LEAFWRIGHT_PROGRAM_DIR:PATH=//p' "$build/CMakeCache.txt")/leafwright-cli"
python3 "$here/scripts/contact_sheet.py" --cli "$cli" --assets "$here/assets" --docs "$here/docs"
