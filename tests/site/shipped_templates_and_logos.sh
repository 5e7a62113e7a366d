#!/usr/bin/env bash
# What the window promises the user: "over 20 pre-loaded templates" in Themes/ and "over 50
# pre-loaded images" in Themes/Images/, each logo a 728 x 90 GIF or JPEG of modest size, no two
# alike. Also: the generated templates are what make-templates.py writes (nobody edited one
# by hand), and the README lists every template.
# Usage: shipped_templates_and_logos.sh ASSETS_DIR README
set -euo pipefail
assets="$1"
readme="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

shopt -s nullglob
templates=("$assets"/Themes/*.html)
logos=("$assets"/Themes/Images/*.gif "$assets"/Themes/Images/*.jpg)
[ "${#templates[@]}" -gt 20 ] || fail "${#templates[@]} templates in $assets/Themes, the window promises over 20"
[ "${#logos[@]}" -gt 50 ] || fail "${#logos[@]} header logos in $assets/Themes/Images, the window promises over 50"

for logo in "${logos[@]}"; do
  # identify reads the image's header: format, width, height (first frame of a GIF).
  read -r format size < <(identify -format '%m %wx%h\n' "$logo[0]" 2>/dev/null || echo "unreadable -")
  case "${logo##*.}:$format" in gif:GIF | jpg:JPEG) ;; *) fail "$logo is read as $format" ;; esac
  [ "$size" = "728x90" ] || fail "$logo is $size, not 728x90"
  bytes=$(stat -c %s "$logo")
  [ "$bytes" -le 40000 ] || fail "$logo has $bytes bytes, more than 40000"
done
# No two logos alike: neither the same file nor the same picture saved twice.
dupes=$(md5sum "${logos[@]}" | sort | uniq -w32 -d)
[ -z "$dupes" ] || fail "logos with the same bytes: $dupes"
dupes=$(identify -format '%# %f\n' "${logos[@]/%/[0]}" | sort | awk '$1 == last { print prev, $2 } { last = $1; prev = $2 }')
[ -z "$dupes" ] || fail "logos with the same pixels: $dupes"

python3 "$assets/tools/make-templates.py" --check --out "$assets/Themes" || fail "generated templates differ from make-templates.py"

for template in "${templates[@]}"; do
  grep -q "\`$(basename "$template")\`" "$readme" || fail "$readme does not list $(basename "$template")"
done

# The counts written in the sample folder's README.txt are those of the files.
grep -q "The ${#templates[@]} finished templates are in the Themes folder, the ${#logos[@]} header logos" \
  "$assets/Sample/README.txt" || fail "$assets/Sample/README.txt does not count ${#templates[@]} templates and ${#logos[@]} logos"
grep -q "${#templates[@]} finished$" "$assets/Sample/Welcome/index.html" && grep -q "^templates are in the <code>Themes</code> folder and ${#logos[@]} header logos" \
  "$assets/Sample/Welcome/index.html" || fail "$assets/Sample/Welcome/index.html does not count ${#templates[@]} templates and ${#logos[@]} logos"

[ "$failures" -eq 0 ] || exit 1
echo "${#templates[@]} templates, ${#logos[@]} logos of 728x90"
