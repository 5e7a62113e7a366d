#!/usr/bin/env bash
# Draws the hicolor PNG sizes of the icon from assets/leafwright.png (256 x 256) into
# packaging/icons/<size>.png. Run after assets/tools/make-icon.sh changes the icon.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  convert "$here/../assets/leafwright.png" -resize "${size}x${size}" -depth 8 -strip \
    -define png:exclude-chunks=date,time "$here/icons/$size.png"
done
