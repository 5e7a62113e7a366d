#!/usr/bin/env bash
# Draws the header logos shipped in Themes/Images (728 x 90, the width of the blank templates'
# header). Deterministic: the same ImageMagick gives the same files. Run from anywhere:
#   bash assets/tools/make-logos.sh
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/Themes/Images"
mkdir -p "$out"
W=728
H=90

# logo FILE BACKGROUND(gradient or colour) TEXTCOLOUR FONT TITLE TAGLINE DRAW...
# DRAW is a list of ImageMagick -draw primitives for the motif on the left.
logo() {
  local file="$1" bg="$2" ink="$3" font="$4" title="$5" tagline="$6"
  shift 6
  local draws=()
  for d in "$@"; do draws+=(-draw "$d"); done
  convert -size "${W}x${H}" "$bg" \
    -strokewidth 0 "${draws[@]}" \
    -fill "$ink" -font "$font" -pointsize 36 -gravity West -annotate +104-10 "$title" \
    -font DejaVu-Sans -pointsize 14 -annotate +106+24 "$tagline" \
    -strip "$out/$file"
}

logo garden-journal.jpg gradient:'#2f6b2f-#8cc26a' white DejaVu-Serif-Bold \
  "Garden Journal" "Notes from the vegetable patch" \
  "fill #ffffff60 circle 45,45 45,10" "fill #e8f5d0 ellipse 45,45 12,30 0,360" \
  "fill #2f6b2f line 45,18 45,72" "fill #ffffff30 circle 690,20 690,-40"

logo kitchen-notes.gif gradient:'#fff4e0-#f6c98a' '#6b3410' DejaVu-Serif-Bold-Italic \
  "Kitchen Notes" "Recipes, seasons and good bread" \
  "fill #c0502a circle 45,45 45,13" "fill #fff4e0 circle 45,45 45,22" \
  "fill #c0502a rectangle 0,84 728,90"

logo travel-log.jpg gradient:'#0f3d6e-#3aa0d8' white Liberation-Sans-Bold \
  "Travel Log" "Roads, rails and small towns" \
  "fill #ffd25a circle 45,40 45,22" "fill #0f3d6e polygon 10,90 45,52 80,90" \
  "fill #ffffff40 polygon 500,90 600,30 700,90"

logo tech-corner.gif xc:'#1d2330' '#7fe0c4' DejaVu-Sans-Mono-Bold \
  "tech_corner" "Plain answers for everyday computing" \
  "fill #7fe0c4 rectangle 18,22 72,68" "fill #1d2330 rectangle 24,28 66,62" \
  "fill #7fe0c4 rectangle 30,36 44,40" "fill #7fe0c4 rectangle 30,46 56,50"

logo healthy-living.jpg gradient:'#e8fbf2-#9fdcc0' '#13563f' Liberation-Sans-Bold \
  "Healthy Living" "Move more, sleep well, eat real food" \
  "fill #e0484f circle 36,40 36,26" "fill #e0484f circle 56,40 56,26" \
  "fill #e0484f polygon 23,46 69,46 46,74"

logo money-matters.gif gradient:'#143b2a-#2f7a55' '#f4d77a' DejaVu-Serif-Bold \
  "Money Matters" "Budgets, savings and sound sense" \
  "fill #f4d77a circle 45,45 45,15" "fill #143b2a circle 45,45 45,21" \
  "fill #f4d77a rectangle 41,30 49,60"

logo pet-pals.jpg gradient:'#fde2ea-#f7a8c0' '#6a2340' Liberation-Sans-Bold \
  "Pet Pals" "Care and company for cats and dogs" \
  "fill #6a2340 ellipse 45,56 16,13 0,360" "fill #6a2340 circle 26,36 26,28" \
  "fill #6a2340 circle 38,26 38,18" "fill #6a2340 circle 52,26 52,18" "fill #6a2340 circle 64,36 64,28"

logo home-workshop.gif gradient:'#3b3b3b-#6d6d6d' '#ffb638' DejaVu-Sans-Bold \
  "Home Workshop" "Fix it, build it, make it last" \
  "fill #ffb638 rectangle 40,16 50,74" "fill #ffb638 rectangle 24,16 66,30" \
  "fill #ffb63850 rectangle 0,0 728,6" "fill #ffb63850 rectangle 0,84 728,90"

logo book-nook.jpg gradient:'#f5ecd7-#d9c49a' '#4a2c12' DejaVu-Serif-Bold-Italic \
  "The Book Nook" "Reviews and reading lists" \
  "fill #8b3a1e rectangle 20,22 34,72" "fill #2e5a7a rectangle 36,16 50,72" \
  "fill #b58a2e rectangle 52,26 66,72" "fill #4a2c12 rectangle 14,72 72,76"

logo ocean-breeze.gif gradient:'#d6f3ff-#5fb7e5' '#0b3954' Liberation-Serif-Bold \
  "Ocean Breeze" "Coast, tides and summer days" \
  "fill #ffd25a circle 45,34 45,20" "fill #0b3954 ellipse 20,70 22,8 180,360" \
  "fill #0b3954 ellipse 64,70 22,8 180,360" "fill #ffffff50 ellipse 620,75 140,20 180,360"

logo mountain-trail.jpg gradient:'#dfe9f3-#7a98b8' '#1f3347' DejaVu-Sans-Bold \
  "Mountain Trail" "Walks, climbs and the view from the top" \
  "fill #1f3347 polygon 8,78 38,24 68,78" "fill #3f5f7f polygon 40,78 62,42 86,78" \
  "fill #ffffff polygon 31,37 38,24 45,37"

logo city-lights.gif gradient:'#120b2e-#3c2a78' '#ffe27a' Liberation-Sans-Bold \
  "City Lights" "What's on, where to go, what to eat" \
  "fill #ffe27a rectangle 14,40 30,82" "fill #ffe27a rectangle 34,22 50,82" \
  "fill #ffe27a rectangle 54,50 72,82" "fill #120b2e rectangle 38,30 46,36" \
  "fill #120b2e rectangle 38,44 46,50" "fill #120b2e rectangle 18,48 26,54"

logo coffee-house.jpg gradient:'#4b2e1f-#8a5a3c' '#f7e6cf' DejaVu-Serif-Bold \
  "Coffee House" "Beans, brews and slow mornings" \
  "fill #f7e6cf rectangle 22,36 60,72" "fill none stroke #f7e6cf stroke-width 5 circle 64,52 64,60" \
  "fill #f7e6cf30 ellipse 32,22 4,10 0,360" "fill #f7e6cf30 ellipse 48,20 4,10 0,360"

logo sunrise-studio.gif gradient:'#ffcf6b-#ff7a59' '#4a1020' Liberation-Serif-Bold-Italic \
  "Sunrise Studio" "Art, craft and colour" \
  "fill #fff1c4 circle 45,84 45,50" "fill #4a1020 rectangle 0,80 728,90"

logo plain-white.jpg xc:'#ffffff' '#222222' DejaVu-Serif-Bold \
  "Your Site Name" "A short line about what the site offers" \
  "fill #e4e4e4 rectangle 0,86 728,90" "fill #222222 circle 45,45 45,25" "fill #ffffff circle 45,45 45,31"

logo plain-dark.gif xc:'#202428' '#f2f2f2' DejaVu-Serif-Bold \
  "Your Site Name" "A short line about what the site offers" \
  "fill #3a4047 rectangle 0,86 728,90" "fill #f2f2f2 circle 45,45 45,25" "fill #202428 circle 45,45 45,31"

echo "Logos written to $out"
