#!/usr/bin/env bash
# Installs the build into a fresh prefix twice, with a Projects.ini placed in between, and checks
# the program folder's layout, that the installed tool finds the projects beside itself, and that
# the reinstall left Projects.ini byte for byte as it was.
# Usage: install_keeps_projects.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/Leafwright"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for item in leafwright-cli RSS.INI Themes Themes/Images Sample leafwright.png leafwright.svg leafwright.desktop; do
  [ -e "$prefix/$item" ] || fail "$prefix/$item was not installed"
done
[ -x "$prefix/leafwright-cli" ] || fail "$prefix/leafwright-cli is not executable"
[ -e "$prefix/Projects.ini" ] && fail "the install wrote $prefix/Projects.ini"
# Every template, logo and sample of the source tree is installed.
assets="$(cd "$(dirname "$0")/../../assets" && pwd)"
for folder in Themes Themes/Images Sample Sample/Composting-Site; do
  shipped=$(find "$assets/$folder" -maxdepth 1 -type f | wc -l)
  installed=$(find "$prefix/$folder" -maxdepth 1 -type f | wc -l)
  [ "$installed" -eq "$shipped" ] || fail "$installed files installed in $prefix/$folder, $shipped in $assets/$folder"
done
templates=$(find "$prefix/Themes" -maxdepth 1 -name '*.html' | wc -l)
logos=$(find "$prefix/Themes/Images" -maxdepth 1 \( -name '*.gif' -o -name '*.jpg' \) | wc -l)
[ "$templates" -gt 20 ] || fail "only $templates templates in $prefix/Themes"
[ "$logos" -gt 50 ] || fail "only $logos header logos in $prefix/Themes/Images"

# A user's projects, with CR LF line ends and bytes above 127, as the program writes them.
printf '[My Site]\r\nProjectName=My Site\r\nOutputLocation=%s/out\r\nHeaderTitle=Caf\351 notes\r\nLastRun=N/A\r\n' \
  "$tmp" > "$prefix/Projects.ini"
cp "$prefix/Projects.ini" "$tmp/Projects.before"
listed="$("$prefix/leafwright-cli" list)" || fail "the installed leafwright-cli list failed"
case "$listed" in "My Site"*) ;; *) fail "the installed leafwright-cli lists \"$listed\", not My Site" ;; esac

# A reinstall over a changed program folder restores the assets and keeps the projects.
rm "$prefix/RSS.INI"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmp "$tmp/Projects.before" "$prefix/Projects.ini" || fail "the reinstall changed Projects.ini"
[ -e "$prefix/RSS.INI" ] || fail "the reinstall did not restore RSS.INI"
echo "install keeps Projects.ini: ok"
