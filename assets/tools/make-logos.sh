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
# DRAW is a list of ImageMagick -draw primitives for the motif (open lines are drawn as "line"
# segments: this ImageMagick closes a stroked polyline). Where the words go is set by
# place= before the call: left (the default; the motif on the left, x < 96), right (the words
# from the left edge, the motif on the right, x > 560) or centre (the words centred, motifs at
# both ends). The tagline takes the title's colour unless sub= gives its own.
logo() {
  local file="$1" bg="$2" ink="$3" font="$4" title="$5" tagline="$6"
  shift 6
  local draws=()
  for d in "$@"; do draws+=(-draw "$d"); done
  local gravity=West at=+104-10 below=+106+24
  case "${place:-left}" in
    right) at=+28-10 below=+30+24 ;;
    centre) gravity=Center at=+0-10 below=+0+24 ;;
  esac
  convert -size "${W}x${H}" "$bg" \
    -strokewidth 0 "${draws[@]}" \
    -fill "$ink" -font "$font" -pointsize 36 -gravity "$gravity" -annotate "$at" "$title" \
    -fill "${sub:-$ink}" -font DejaVu-Sans -pointsize 14 -annotate "$below" "$tagline" \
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

# Gardening and the outdoors
logo herb-garden.jpg gradient:'#f3f8ea-#c9e2a6' '#2d4a1e' Liberation-Serif-Bold-Italic \
  "The Herb Garden" "Basil, thyme and everything in pots" \
  "fill #4f7a2e ellipse 30,50 10,22 300,420" "fill #6c9a3d ellipse 56,44 10,24 240,360" \
  "fill #6c9a3d ellipse 56,44 10,24 0,60" "fill #8a5a2b polygon 24,70 70,70 64,86 30,86" \
  "fill #2d4a1e rectangle 0,0 728,3"

place=right logo rose-garden.jpg gradient:'#fff0f3-#f4c6d0' '#7a1f3d' DejaVu-Serif-Bold-Italic \
  "Rose Garden" "Roses, climbers and cottage borders" \
  "fill #c2335b circle 660,42 660,20" "fill #e2577b circle 660,42 660,29" "fill #f08aa5 circle 660,42 660,36" \
  "fill #4e7a3a ellipse 632,68 14,7 0,360" "fill #4e7a3a ellipse 690,68 14,7 0,360" \
  "fill #c2335b circle 708,18 708,12" "fill #c2335b circle 612,20 612,15"

logo seed-to-table.gif xc:'#fdf7e9' '#3f5b1f' Liberation-Sans-Bold \
  "Seed to Table" "Grow it, pick it, cook it" \
  "fill #7a4b22 rectangle 0,74 96,90" "fill #5d8f2b polygon 44,74 46,40 50,74" \
  "fill #5d8f2b ellipse 36,42 12,6 200,380" "fill #78b33c ellipse 58,34 12,6 160,340" \
  "fill #e0a31c circle 20,20 20,10" "fill #d9d0b5 rectangle 0,86 728,90"

# Cooking
logo baking-bench.jpg gradient:'#fbe9d0-#e9c08e' '#5a2e0e' DejaVu-Serif-Bold \
  "The Baking Bench" "Bread, cakes and patient dough" \
  "fill #b8732f ellipse 46,56 38,22 0,360" "fill #d9995a ellipse 46,50 34,16 0,360" \
  "stroke #8a4f1a stroke-width 3 fill none line 30,42 38,58" "stroke #8a4f1a stroke-width 3 fill none line 46,40 54,56" \
  "stroke #8a4f1a stroke-width 3 fill none line 62,42 68,54"

place=centre logo spice-route.gif xc:'#7a1e12' '#ffd98a' Liberation-Serif-Bold \
  "Spice Route" "Curries, stews and warm kitchens" \
  "fill #e0812b circle 40,45 40,20" "fill #f2b13c circle 40,45 40,30" "fill #7a1e12 circle 40,45 40,40" \
  "fill #e0812b circle 688,45 688,20" "fill #f2b13c circle 688,45 688,30" "fill #7a1e12 circle 688,45 688,40" \
  "fill #ffd98a rectangle 0,0 728,4" "fill #ffd98a rectangle 0,86 728,90"

logo weeknight-suppers.jpg gradient:'#e6f2f2-#a9d3d1' '#0f4745' DejaVu-Sans-Bold \
  "Weeknight Suppers" "Dinner on the table in thirty minutes" \
  "fill #0f4745 ellipse 46,58 38,12 0,180" "fill #0f4745 rectangle 8,56 84,60" \
  "fill none stroke #0f4745 stroke-width 3 path 'M 30,44 C 26,36 34,32 30,24'" \
  "fill none stroke #0f4745 stroke-width 3 path 'M 46,44 C 42,36 50,32 46,24'" \
  "fill none stroke #0f4745 stroke-width 3 path 'M 62,44 C 58,36 66,32 62,24'"

place=right logo sweet-tooth.jpg gradient:'#fff4f8-#ffd0e1' '#6b1d45' Liberation-Sans-Bold-Italic \
  "Sweet Tooth" "Cakes, cookies and a little chocolate" \
  "fill #8a4a24 polygon 640,50 696,50 686,84 650,84" "fill #ff8fb8 ellipse 668,44 30,14 180,360" \
  "fill #ffffff ellipse 668,40 22,8 180,360" "fill #d62d5a circle 668,22 668,16"

# Travel
logo passport-stamps.gif xc:'#f6efe0' '#233a5e' Liberation-Sans-Narrow-Bold \
  "Passport Stamps" "Notes from forty countries and counting" \
  "fill none stroke #b3261e stroke-width 3 circle 46,45 46,12" "fill none stroke #b3261e stroke-width 1 circle 46,45 46,18" \
  "fill #b3261e rectangle 22,41 70,49" "fill none stroke #233a5e stroke-width 3 circle 676,45 676,14" \
  "fill none stroke #233a5e stroke-width 2 ellipse 676,45 31,9 0,360" "fill none stroke #233a5e stroke-width 2 ellipse 676,45 9,31 0,360"

logo island-hopper.jpg gradient:'#4fc3e8-#0b6fa4' white DejaVu-Sans-Bold-Oblique \
  "Island Hopper" "Ferries, beaches and small harbours" \
  "fill #f3d98b ellipse 46,80 44,14 180,360" "fill #6b4423 polygon 44,80 48,40 52,40 50,80" \
  "fill #2f8a3c ellipse 36,40 16,5 190,370" "fill #2f8a3c ellipse 62,38 16,5 170,350" "fill #2f8a3c ellipse 50,34 5,14 0,360" \
  "fill #ffffff40 ellipse 640,84 120,10 180,360"

place=right logo rail-journeys.gif xc:'#2b2d42' '#edf2f4' DejaVu-Serif-Condensed-Bold \
  "Rail Journeys" "Slow travel by train, station by station" \
  "fill #ef233c roundrectangle 590,30 700,66 8,8" "fill #edf2f4 rectangle 600,38 620,50" "fill #edf2f4 rectangle 628,38 648,50" \
  "fill #edf2f4 rectangle 656,38 676,50" "fill #8d99ae rectangle 560,72 720,75" "fill #edf2f4 circle 612,68 612,62" \
  "fill #edf2f4 circle 678,68 678,62"

logo road-trip.jpg gradient:'#ffe8b0-#ff9f5a' '#3b1d08' Liberation-Sans-Bold \
  "Road Trip" "Maps, motels and the long way round" \
  "fill #3b1d08 polygon 20,90 42,36 50,36 76,90" "fill #ffe8b0 rectangle 44,46 48,56" \
  "fill #ffe8b0 rectangle 43,64 49,76" "fill #c0392b circle 700,30 700,14"

# Finance
logo smart-saver.gif xc:'#eaf7ef' '#14532d' DejaVu-Sans-Bold \
  "Smart Saver" "Spend less, keep more, sleep better" \
  "fill #f28cab ellipse 46,52 32,24 0,360" "fill #f28cab circle 74,48 74,38" "fill #f28cab rectangle 24,70 32,82" \
  "fill #f28cab rectangle 58,70 66,82" "fill #14532d rectangle 38,28 56,32" "fill #14532d circle 62,46 62,43" \
  "fill #e3b341 circle 47,16 47,8"

place=right logo market-watch.gif xc:'#0d1b2a' '#e0e6ed' Liberation-Mono-Bold \
  "Market Watch" "Shares, funds and what moved today" \
  "fill none stroke #3ddc84 stroke-width 4 stroke-linecap round line 560,70 596,52 line 596,52 624,62 line 624,62 660,30 line 660,30 700,38 line 700,38 716,18" \
  "fill #3ddc84 circle 716,18 716,13" "fill #1b3147 rectangle 560,76 720,78" "fill #1b3147 rectangle 560,50 720,51" \
  "fill #1b3147 rectangle 560,24 720,25"

logo frugal-home.jpg gradient:'#f4f1ea-#d9cfb8' '#3d3325' DejaVu-Serif-Bold \
  "The Frugal Home" "Thrift, repairs and a sensible budget" \
  "fill #6d5a3a polygon 12,46 46,16 80,46" "fill #a88b5a rectangle 20,46 72,82" "fill #f4f1ea rectangle 40,60 52,82" \
  "fill #3d3325 circle 64,56 64,50"

logo pension-planner.gif xc:'#1f2a44' '#ffffff' Liberation-Serif-Bold \
  "Pension Planner" "Saving today for the years ahead" \
  "fill #c9a227 rectangle 16,62 30,80" "fill #c9a227 rectangle 36,50 50,80" "fill #c9a227 rectangle 56,36 70,80" \
  "fill #c9a227 rectangle 76,22 90,80" "fill #c9a22760 rectangle 0,84 728,86"

# Health
place=right logo fit-and-well.jpg gradient:'#e0f7fa-#80deea' '#004d57' DejaVu-Sans-Condensed-Bold \
  "Fit and Well" "Everyday exercise for every age" \
  "fill #004d57 circle 660,18 660,10" "stroke #004d57 stroke-width 7 fill none stroke-linecap round line 660,26 652,50 line 652,50 670,70 line 670,70 664,86" \
  "stroke #004d57 stroke-width 6 fill none stroke-linecap round line 652,50 632,84" "stroke #004d57 stroke-width 6 fill none stroke-linecap round line 640,32 660,30 line 660,30 684,42" \
  "fill #ff7043 rectangle 560,86 720,90"

logo calm-yoga.jpg gradient:'#f3eefb-#cdbbe8' '#3e2a66' DejaVu-Serif-Italic \
  "Calm Yoga" "Breath, balance and a quiet mind" \
  "push graphic-context translate 28,60 rotate -35 fill #9575cd ellipse 0,0 8,20 0,360 pop graphic-context" \
  "push graphic-context translate 64,60 rotate 35 fill #9575cd ellipse 0,0 8,20 0,360 pop graphic-context" \
  "fill #7e57c2 ellipse 46,54 10,26 0,360" "fill #b39ddb ellipse 46,80 34,5 0,360"

place=centre logo green-kitchen.gif xc:'#f1f8e9' '#1b5e20' Liberation-Sans-Narrow-Bold \
  "Green Kitchen" "Plant-based meals for busy days" \
  "fill #43a047 ellipse 40,45 26,14 0,360" "fill #1b5e20 rectangle 14,44 66,46" \
  "fill #43a047 ellipse 688,45 26,14 0,360" "fill #1b5e20 rectangle 662,44 714,46" \
  "fill #a5d6a7 rectangle 0,0 728,5"

logo sleep-better.jpg gradient:'#1a237e-#3949ab' '#fff8e1' DejaVu-Serif-Bold \
  "Sleep Better" "Rest, routines and restful rooms" \
  "fill #fff8e1 circle 46,45 46,15" "fill #283593 circle 58,38 58,12" "fill #fff8e1 circle 670,20 670,18" \
  "fill #fff8e1 circle 620,60 620,58" "fill #fff8e1 circle 700,70 700,68" "fill #fff8e1 circle 580,24 580,22"

# Technology
logo code-notes.gif xc:'#fafafa' '#1e1e1e' DejaVu-Sans-Mono-Bold \
  "code_notes" "Small programs, clearly explained" \
  "fill none stroke #0b7a75 stroke-width 6 stroke-linecap round line 36,22 14,45 line 14,45 36,68" "fill none stroke #0b7a75 stroke-width 6 stroke-linecap round line 56,22 78,45 line 78,45 56,68" \
  "fill #e8e8e8 rectangle 0,84 728,90" "fill #0b7a75 rectangle 0,84 96,90"

place=right logo gadget-guide.jpg gradient:'#eceff1-#b0bec5' '#263238' Liberation-Sans-Bold \
  "Gadget Guide" "Phones, tablets and what to buy" \
  "fill #263238 roundrectangle 640,10 684,80 7,7" "fill #4fc3f7 rectangle 645,18 679,68" "fill #eceff1 circle 662,74 662,72" \
  "fill #263238 roundrectangle 600,30 632,80 5,5" "fill #81c784 rectangle 604,36 628,72"

logo cloud-desk.jpg gradient:'#e3f2fd-#90caf9' '#0d3c61' DejaVu-Sans-Bold \
  "Cloud Desk" "Working online, made simple" \
  "fill #ffffff circle 30,50 30,34" "fill #ffffff circle 50,40 50,18" "fill #ffffff circle 70,52 70,38" \
  "fill #ffffff rectangle 28,50 72,66" "fill #1976d2 polygon 42,58 50,48 58,58" "fill #1976d2 rectangle 47,56 53,66"

logo web-basics.gif xc:'#fff3e0' '#4e2a00' Liberation-Mono-Bold \
  "Web Basics" "Build your first site, step by step" \
  "fill #4e2a00 roundrectangle 10,16 84,74 6,6" "fill #ffffff rectangle 14,28 80,70" "fill #ff6d00 circle 18,22 18,20" \
  "fill #ffab00 circle 25,22 25,20" "fill #00c853 circle 32,22 32,20" "fill #ff6d00 rectangle 20,36 60,40" \
  "fill #bdbdbd rectangle 20,46 74,48" "fill #bdbdbd rectangle 20,54 70,56" "fill #bdbdbd rectangle 20,62 50,64"

# Craft and making
logo knit-and-purl.jpg gradient:'#fde7ef-#f5b5c9' '#5c1a33' DejaVu-Serif-Bold-Italic \
  "Knit and Purl" "Patterns, yarns and cosy projects" \
  "fill #c2185b circle 44,48 44,18" "fill none stroke #f8bbd0 stroke-width 2 arc 20,24 68,72 200,340" \
  "fill none stroke #f8bbd0 stroke-width 2 arc 26,30 62,66 150,300" "stroke #8d6e63 stroke-width 3 line 62,14 86,80" \
  "stroke #8d6e63 stroke-width 3 line 80,14 66,80"

place=right logo sew-simple.gif xc:'#e8f5f3' '#114b45' Liberation-Serif-Bold \
  "Sew Simple" "Mending, alterations and first dresses" \
  "stroke #114b45 stroke-width 3 line 590,78 690,16" "fill none stroke #114b45 stroke-width 2 ellipse 692,15 5,3 0,360" \
  "fill none stroke #e4572e stroke-width 3 path 'M 694,18 C 720,40 650,60 690,86'" \
  "fill #e4572e rectangle 0,86 560,88"

logo woodshop.jpg gradient:'#d7b98e-#9c6b3c' '#2b1a0b' Liberation-Sans-Narrow-Bold \
  "The Woodshop" "Joints, finishes and honest furniture" \
  "fill #2b1a0b polygon 14,70 62,22 72,32 24,80" "fill #c0c0c0 polygon 62,22 72,12 82,22 72,32" \
  "fill #2b1a0b40 rectangle 0,86 728,90" "fill #f4e4c8 ellipse 660,45 40,4 0,360"

logo paper-crafts.gif xc:'#fffde7' '#37474f' DejaVu-Sans-Bold \
  "Paper Crafts" "Cards, folds and cut-paper art" \
  "fill #ef5350 polygon 46,12 80,46 46,46" "fill #42a5f5 polygon 46,46 80,46 46,80" \
  "fill #ffca28 polygon 12,46 46,46 46,80" "fill #66bb6a polygon 12,46 46,12 46,46"

place=centre logo pottery-wheel.jpg gradient:'#efe3d6-#c9a88a' '#4a2c1a' DejaVu-Serif-Bold \
  "Pottery Wheel" "Clay, glazes and kiln days" \
  "fill #a0522d polygon 22,24 58,24 52,40 64,62 54,80 26,80 16,62 28,40" "fill #7a3d1e rectangle 20,22 60,26" \
  "fill #a0522d polygon 670,24 706,24 700,40 712,62 702,80 674,80 664,62 676,40" "fill #7a3d1e rectangle 668,22 708,26"

# Pets and animals
logo cat-corner.gif xc:'#fff8e1' '#3e2723' Liberation-Sans-Bold \
  "Cat Corner" "Living happily with cats" \
  "fill #3e2723 ellipse 46,58 24,22 0,360" "fill #3e2723 polygon 26,44 30,16 44,36" "fill #3e2723 polygon 66,44 62,16 48,36" \
  "fill #ffca28 ellipse 37,52 4,6 0,360" "fill #ffca28 ellipse 55,52 4,6 0,360"

place=right logo dog-days.jpg gradient:'#e8f0fe-#aac4f5' '#1a2b5e' DejaVu-Sans-Bold \
  "Dog Days" "Walks, training and good boys" \
  "fill #8d5a2b ellipse 660,50 24,22 0,360" "fill #5d3a1a ellipse 636,44 9,20 340,380" "fill #5d3a1a ellipse 636,44 9,20 0,360" \
  "fill #5d3a1a ellipse 684,44 9,20 0,360" "fill #1a2b5e circle 652,44 652,41" "fill #1a2b5e circle 668,44 668,41" \
  "fill #1a2b5e ellipse 660,60 6,4 0,360"

logo aquarium-life.jpg gradient:'#b2ebf2-#00838f' white Liberation-Sans-Bold-Italic \
  "Aquarium Life" "Fish, plants and clear water" \
  "fill #ff8f00 ellipse 42,46 22,12 0,360" "fill #ff8f00 polygon 62,46 80,32 80,60" "fill #00363a circle 32,43 32,40" \
  "fill #ffffff80 circle 20,20 20,16" "fill #ffffff80 circle 28,12 28,9" "fill #ffffff60 circle 700,22 700,16"

logo bird-watch.gif xc:'#eef5e9' '#2e4a2e' DejaVu-Serif-Bold \
  "Bird Watch" "Garden birds and where to find them" \
  "fill #c0392b ellipse 42,50 22,16 0,360" "fill #6d4c41 ellipse 50,46 22,14 200,360" "fill #6d4c41 circle 28,40 28,28" \
  "fill #f39c12 polygon 14,40 6,43 14,46" "fill #111111 circle 24,38 24,36" "stroke #6d4c41 stroke-width 3 line 10,74 90,74"

place=right logo horse-and-hound.jpg gradient:'#f5efe6-#d8c3a5' '#3b2416' Liberation-Serif-Bold-Italic \
  "Horse and Hound" "Stable, field and country life" \
  "fill none stroke #6b4423 stroke-width 11 stroke-linecap round line 640,77 636,73 line 636,73 632,69 line 632,69 629,63 line 629,63 627,58 line 627,58 626,52 line 626,52 626,46 line 626,46 627,40 line 627,40 629,35 line 629,35 632,29 line 632,29 636,25 line 636,25 640,21 line 640,21 646,18 line 646,18 651,16 line 651,16 657,15 line 657,15 663,15 line 663,15 669,16 line 669,16 674,18 line 674,18 680,21 line 680,21 684,25 line 684,25 688,29 line 688,29 691,35 line 691,35 693,40 line 693,40 694,46 line 694,46 694,52 line 694,52 693,58 line 693,58 691,63 line 691,63 688,69 line 688,69 684,73 line 684,73 680,77" "fill #f5efe6 circle 624,50 624,47" \
  "fill #f5efe6 circle 636,22 636,19" "fill #f5efe6 circle 684,22 684,19" "fill #f5efe6 circle 696,50 696,47"

# Home, family and hobbies
logo cosy-home.jpg gradient:'#fff3e0-#ffcc80' '#5d2e00' DejaVu-Serif-Bold \
  "Cosy Home" "Rooms, colours and comfort" \
  "fill #bf360c polygon 10,44 46,14 82,44" "fill #fbe9e7 rectangle 20,44 72,82" "fill #bf360c rectangle 38,58 54,82" \
  "fill #ffb300 rectangle 24,52 34,62" "fill #ffb300 rectangle 60,52 70,62" "fill #5d2e00 rectangle 60,18 68,32"

logo little-steps.gif xc:'#fef6e4' '#172c66' Liberation-Sans-Bold \
  "Little Steps" "Parenting from the first year to school" \
  "fill #f582ae ellipse 30,58 10,16 340,380" "fill #f582ae ellipse 30,58 10,16 0,360" "fill #8bd3dd ellipse 62,36 10,16 0,360" \
  "fill #f582ae circle 24,38 24,35" "fill #f582ae circle 32,36 32,33" "fill #8bd3dd circle 56,16 56,13" "fill #8bd3dd circle 64,14 64,11"

place=right logo photo-walk.jpg gradient:'#37474f-#102027' '#ffffff' DejaVu-Sans-Bold \
  "Photo Walk" "Light, framing and the everyday picture" \
  "fill #eceff1 roundrectangle 610,26 710,74 8,8" "fill #eceff1 rectangle 628,18 656,28" "fill #102027 circle 660,50 660,30" \
  "fill #4dd0e1 circle 660,50 660,38" "fill #102027 circle 660,50 660,45" "fill #ff5252 circle 698,34 698,31"

logo music-room.gif xc:'#1b1b2f' '#f9c74f' DejaVu-Serif-Bold-Italic \
  "The Music Room" "Lessons, instruments and listening" \
  "fill #f9c74f ellipse 26,66 11,8 330,390" "fill #f9c74f ellipse 26,66 11,8 0,360" "fill #f9c74f rectangle 34,18 39,66" \
  "fill #f9c74f ellipse 64,58 11,8 0,360" "fill #f9c74f rectangle 72,12 77,58" "fill #f9c74f polygon 34,18 77,12 77,22 34,28"

place=centre logo game-night.jpg gradient:'#4a148c-#7b1fa2' '#ffffff' Liberation-Sans-Bold \
  "Game Night" "Board games, cards and friendly rivals" \
  "fill #ffffff roundrectangle 14,22 60,68 6,6" "fill #4a148c circle 26,34 26,30" "fill #4a148c circle 48,56 48,52" \
  "fill #4a148c circle 37,45 37,41" "fill #ffd54f roundrectangle 668,22 714,68 6,6" "fill #4a148c circle 680,34 680,30" \
  "fill #4a148c circle 702,34 702,30" "fill #4a148c circle 680,56 680,52" "fill #4a148c circle 702,56 702,52"

logo star-gazer.jpg gradient:'#0b132b-#1c2541' '#e0fbfc' DejaVu-Sans-Condensed-Bold \
  "Star Gazer" "Skies, telescopes and the planets" \
  "fill #e0fbfc polygon 46,10 52,36 78,40 52,46 46,74 40,46 14,40 40,36" "fill #ffd166 circle 80,70 80,64" \
  "fill #e0fbfc circle 600,20 600,19" "fill #e0fbfc circle 650,64 650,63" "fill #e0fbfc circle 700,30 700,28" "fill #e0fbfc circle 560,72 560,71"

place=right logo study-hall.gif xc:'#eef2ff' '#1e2a78' Liberation-Serif-Bold \
  "Study Hall" "Revision notes and exam tips" \
  "fill #1e2a78 polygon 600,34 660,14 720,34 660,54" "fill #1e2a78 rectangle 636,42 684,62" \
  "stroke #f5a623 stroke-width 3 line 716,34 716,60" "fill #f5a623 circle 716,62 716,58"

logo bee-keeping.jpg gradient:'#fff8d6-#ffd54f' '#3e2f00' DejaVu-Sans-Bold \
  "Bee Keeping" "Hives, honey and healthy colonies" \
  "fill #3e2f00 ellipse 46,50 24,16 0,360" "fill #ffc107 rectangle 32,36 38,64" "fill #ffc107 rectangle 46,34 52,66" \
  "fill #ffffffc0 ellipse 36,26 12,9 0,360" "fill #ffffffc0 ellipse 58,26 12,9 0,360" "fill #3e2f00 polygon 70,50 82,46 82,54"

logo wine-cellar.jpg gradient:'#4a0e1c-#7b1e32' '#f8e1b5' Liberation-Serif-Bold-Italic \
  "The Wine Cellar" "Grapes, regions and what to pour" \
  "fill #f8e1b5 polygon 30,16 62,16 58,42 34,42" "fill #f8e1b5 rectangle 44,42 48,70" "fill #f8e1b5 ellipse 46,72 14,4 0,360" \
  "fill #b23a48 polygon 32,24 60,24 58,40 34,40"

place=right logo weekend-cycling.gif xc:'#fffbf0' '#0b3d2e' DejaVu-Sans-Bold-Oblique \
  "Weekend Cycling" "Routes, repairs and café stops" \
  "fill none stroke #0b3d2e stroke-width 4 circle 616,60 616,40" "fill none stroke #0b3d2e stroke-width 4 circle 690,60 690,40" \
  "fill none stroke #e85d04 stroke-width 4 stroke-linecap round line 616,60 642,34 line 642,34 676,34 line 676,34 690,60" "fill none stroke #e85d04 stroke-width 4 stroke-linecap round line 642,34 656,60 line 656,60 676,34" \
  "stroke #0b3d2e stroke-width 4 line 636,26 652,26"

echo "Logos written to $out"
