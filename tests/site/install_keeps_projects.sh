#!/usr/bin/env bash
# Installs the build into a fresh prefix twice, with a user's Projects.ini placed in between, and
# checks the installed layout, that the installed tool finds the user's projects in the XDG data
# folder (the program's own folder is not theirs), that the install wrote no Projects.ini, and that
# the reinstall left the user's file byte for byte as it was.
# Usage: install_keeps_projects.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/usr"
share="$prefix/share/leafwright"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for item in bin/leafwright bin/leafwright-cli share/leafwright/RSS.INI share/leafwright/Themes \
  share/leafwright/Themes/Images share/leafwright/Sample lib/leafwright/leafwright_webpreview.so \
  share/applications/org.leafwright.Leafwright.desktop share/metainfo/org.leafwright.Leafwright.metainfo.xml \
  share/icons/hicolor/scalable/apps/org.leafwright.Leafwright.svg share/man/man1/leafwright-cli.1.gz \
  share/bash-completion/completions/leafwright-cli; do
  [ -e "$prefix/$item" ] || fail "$prefix/$item was not installed"
done
[ -x "$prefix/bin/leafwright-cli" ] || fail "$prefix/bin/leafwright-cli is not executable"
found=$(find "$prefix" -name Projects.ini | head -n 1)
[ -z "$found" ] || fail "the install wrote $found"
# Every template, logo and sample of the source tree is installed.
assets="$(cd "$(dirname "$0")/../../assets" && pwd)"
for folder in Themes Themes/Images Sample Sample/Composting-Site; do
  shipped=$(find "$assets/$folder" -maxdepth 1 -type f | wc -l)
  installed=$(find "$share/$folder" -maxdepth 1 -type f | wc -l)
  [ "$installed" -eq "$shipped" ] || fail "$installed files installed in $share/$folder, $shipped in $assets/$folder"
done
templates=$(find "$share/Themes" -maxdepth 1 -name '*.html' | wc -l)
logos=$(find "$share/Themes/Images" -maxdepth 1 \( -name '*.gif' -o -name '*.jpg' \) | wc -l)
[ "$templates" -gt 20 ] || fail "only $templates templates in $share/Themes"
[ "$logos" -gt 50 ] || fail "only $logos header logos in $share/Themes/Images"

# A user's projects, with CR LF line ends and bytes above 127, as the program writes them.
export XDG_DATA_HOME="$tmp/data"
mkdir -p "$XDG_DATA_HOME/leafwright"
user="$XDG_DATA_HOME/leafwright/Projects.ini"
printf '[My Site]\r\nProjectName=My Site\r\nOutputLocation=%s/out\r\nHeaderTitle=Caf\351 notes\r\nLastRun=N/A\r\n' \
  "$tmp" > "$user"
cp "$user" "$tmp/Projects.before"
listed="$("$prefix/bin/leafwright-cli" list)" || fail "the installed leafwright-cli list failed"
case "$listed" in "My Site"*) ;; *) fail "the installed leafwright-cli lists \"$listed\", not My Site" ;; esac

# A reinstall over a changed installation restores the shared files and keeps the projects.
rm "$share/RSS.INI"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmp "$tmp/Projects.before" "$user" || fail "the reinstall changed Projects.ini"
[ -e "$share/RSS.INI" ] || fail "the reinstall did not restore RSS.INI"
echo "install keeps Projects.ini: ok"
