#!/usr/bin/env bash
# Draws assets/leafwright.png (256 x 256), the raster twin of assets/leafwright.svg: a leaf on
# a rounded green square with a pencil writing on it. Deterministic for a given ImageMagick.
set -euo pipefail
assets="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 gradient:'#6aa84f-#2f6b2f' "$tmp/bg.png"
convert -size 256x256 xc:black -fill white -draw "roundrectangle 8,8 247,247 48,48" "$tmp/mask.png"
convert "$tmp/bg.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite \
  -fill '#f4fbe9' -stroke none -draw "path 'M128 34 C 200 78 206 160 128 222 C 50 160 56 78 128 34 Z'" \
  -fill none -stroke '#2f6b2f' -strokewidth 8 -draw "stroke-linecap round path 'M128 62 L 128 206 M128 106 L 100 84 M128 138 L 158 114 M128 170 L 96 144 M128 196 L 152 178'" \
  -fill '#f2a541' -stroke '#7a4a10' -strokewidth 4 -draw "stroke-linejoin round path 'M150 206 L 214 142 L 230 158 L 166 222 L 144 228 Z'" \
  -depth 8 -strip -define png:exclude-chunks=date,time "$assets/leafwright.png"
echo "Icon written to $assets/leafwright.png"
