#!/usr/bin/env bash
# Builds the Debian package and checks it.
#
# Everywhere: the package builds as leafwright_<version>_amd64.deb; the version of
# CMakeLists.txt reaches the package, the metainfo and `leafwright-cli --version`; the metainfo
# counts the shipped templates and logos; the program folder's menu entry is the packaged one;
# the programs and modules are built with Debian's hardening flags and carry no run path; the
# package has no maintainer scripts (no ldconfig); lintian --pedantic reports nothing but what
# the missing mail address causes; appstreamcli validates the metainfo; the man pages render
# without warnings; the bash completion offers the commands and the saved project names.
#
# Only when CI=true (it changes the system): installs the package with apt, then as two fresh
# non-root users runs `leafwright-cli --version`, saves and builds the sample project through the
# command-line tool with the installed folder rules, starts the window under Xvfb until it is
# shown, checks that each user's Projects.ini is in that user's ~/.local/share/leafwright and
# that nothing under /usr changed, and purges the package.
#
# Usage: scripts/package-check.sh [BUILD_FOLDER]   (default: build-package)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"

fail() {
  echo "package-check: $*" >&2
  exit 1
}

version="$(sed -n 's/^project(Leafwright VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
[ -n "$version" ] || fail "no version in $here/CMakeLists.txt"

echo "== package: build $version"
bash "$here/scripts/package.sh" "$build" -DLEAFWRIGHT_WERROR=ON
deb="$build/leafwright_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$build"/*.deb 2>/dev/null)"

work="$(mktemp -d)"
cleanup_work() { rm -rf "$work"; }
trap cleanup_work EXIT
dpkg-deb -x "$deb" "$work/root"

echo "== package: one version everywhere"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
metainfo="$work/root/usr/share/metainfo/org.leafwright.Leafwright.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
[ "$("$build/Leafwright/leafwright-cli" --version)" = "leafwright-cli $version" ] ||
  fail "leafwright-cli --version says $("$build/Leafwright/leafwright-cli" --version)"
dpkg-deb -f "$deb" Recommends | grep -qx "libreoffice-writer-nogui" || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

echo "== package: the metainfo's counts and the menu entry"
# The counts are those of the files the package ships; the program folder's menu entry is the
# packaged one.
templates="$(find "$work/root/usr/share/leafwright/Themes" -maxdepth 1 -name '*.html' | wc -l)"
logos="$(find "$work/root/usr/share/leafwright/Themes/Images" -maxdepth 1 \( -name '*.gif' -o -name '*.jpg' \) | wc -l)"
grep -q "<li>$templates ready-made templates and $logos header logos</li>" "$metainfo" ||
  fail "the metainfo does not say $templates templates and $logos header logos: $(grep 'header logos' "$metainfo")"
cmp -s "$build/Leafwright/leafwright.desktop" "$work/root/usr/share/applications/org.leafwright.Leafwright.desktop" ||
  fail "the program folder's leafwright.desktop is not the packaged menu entry"

echo "== package: dependencies and private modules"
# dpkg-shlibdeps finds the network libraries in the network module; the programs name none of
# them, and the private modules need no run path.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libcurl4 libssh-4 libxml2 libssl3; do
  grep -Eq "(^|[ ,|])$library( |,|$)" <<<"$depends" || fail "Depends names no $library: $depends"
done
[ -f "$work/root/usr/lib/leafwright/leafwright_net.so" ] || fail "no usr/lib/leafwright/leafwright_net.so"
for program in "$work/root/usr/bin/"*; do
  ! readelf -d "$program" | grep -Eq 'NEEDED.*(curl|ssh|xml2|crypto)' || fail "$program names a network library"
done
# The programs load the modules by their path: nothing in the package carries a run path.
for elf in "$work/root/usr/bin/"* "$work/root/usr/lib/leafwright/"*.so; do
  ! readelf -d "$elf" | grep -Eq 'RUNPATH|RPATH' || fail "$elf carries a run path"
done

echo "== package: hardening and maintainer scripts"
# Debian's hardening flags reached every program and module: a relocation table made read-only
# at start (-z relro -z now), the stack protector, _FORTIFY_SOURCE's checked functions, and
# position-independent programs.
# (The output is read whole: grep -q would stop readelf early, and pipefail would take that as
# a failure.)
for elf in "$work/root/usr/bin/"* "$work/root/usr/lib/leafwright/"*.so; do
  segments="$(readelf -lW "$elf")" dynamic="$(readelf -dW "$elf")" symbols="$(readelf --dyn-syms -W "$elf")"
  grep -q GNU_RELRO <<<"$segments" || fail "$elf has no RELRO segment"
  grep -Eq 'BIND_NOW|FLAGS.*[^_]NOW' <<<"$dynamic" || fail "$elf is not bound at start (-z now)"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$elf has no stack protector"
  case "$elf" in
  */usr/bin/*)
    grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$elf is not position-independent"
    # A module may call only functions whose sizes the compiler cannot see; the programs do not.
    grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$elf calls no _FORTIFY_SOURCE checked function"
    ;;
  esac
done
# The private modules are found by their path, never through the linker's cache: no ldconfig
# call, and no maintainer script or trigger at all.
dpkg-deb -e "$deb" "$work/control"
scripts="$(cd "$work/control" && ls -d preinst postinst prerm postrm triggers 2>/dev/null || true)"
[ -z "$scripts" ] || fail "the package carries maintainer scripts: $scripts"
! grep -rq ldconfig "$work/control" || fail "the package's control files call ldconfig"

echo "== package: lintian"
# Errors, warnings and pedantic notes fail the check, but for the two that come from the project
# having no mail address of its own (the package names none rather than one that does not
# exist): Debian's Maintainer field and the changelog's trailer line want one. Infos are listed.
accepted=malformed-contact,syntax-error-in-debian-changelog
status=0
lintian --pedantic --display-experimental --info --fail-on error,warning,pedantic \
  --suppress-tags "$accepted" "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors, warnings or pedantic notes (status $status)"

echo "== package: appstreamcli"
appstreamcli validate --no-net "$metainfo"

echo "== package: man pages"
for page in leafwright leafwright-cli; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man page $page(1): $warnings"
done

echo "== package: bash completion"
completion_lib=/usr/share/bash-completion/bash_completion
[ -f "$completion_lib" ] || fail "bash-completion is not installed (scripts/install-deps.sh installs it)"
mkdir -p "$work/app" "$work/bin"
printf '[My Site]\r\nOutputLocation=/x\r\n\r\n[Other]\r\nOutputLocation=/y\r\n\r\n' >"$work/app/Projects.ini"
ln -s "$build/Leafwright/leafwright-cli" "$work/bin/leafwright-cli"
# Completes the words given (the last one being typed) and prints the candidates, one a line.
complete_line() {
  PATH="$work/bin:$PATH" bash -c '
    source "$1"; source "$2"; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _leafwright_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion_lib" \
    "$work/root/usr/share/bash-completion/completions/leafwright-cli" "$@"
}
[ "$(complete_line leafwright-cli b)" = "build" ] || fail "completion of a command: $(complete_line leafwright-cli b)"
[ "$(complete_line leafwright-cli --v)" = "--version" ] || fail "completion of an option"
got="$(complete_line leafwright-cli --app-folder "$work/app" build '')"
[ "$got" = $'My\\ Site\nOther' ] || fail "completion of project names: $got"
got="$(complete_line leafwright-cli --app-folder "$work/app" delete M)"
[ "$got" = 'My\ Site' ] || fail "completion of a project name: $got"

if [ "${CI:-}" != "true" ]; then
  echo "== package: install checks skipped (they change the system; CI=true runs them)"
  exit 0
fi

echo "== package: install with apt"
export DEBIAN_FRONTEND=noninteractive
users=()
cleanup_system() {
  for u in "${users[@]}"; do userdel -r "$u" >/dev/null 2>&1 || true; done
  apt-get purge -y -q leafwright >/dev/null 2>&1 || true
  cleanup_work
}
trap cleanup_system EXIT
apt-get install -y -q "$deb"
# Everything under /usr as the package left it: nothing a user does may change it.
usr_state() { find /usr -xdev -printf '%p %s %m %U %T@\n' | sort | sha256sum; }
before="$(usr_state)"

sample=/usr/share/leafwright/Sample
for n in 1 2; do
  u="leafwright-ci-$n-$$"
  useradd -m -s /bin/bash "$u"
  users+=("$u")
done

as_user() {
  local u="$1"
  shift
  local home
  home="$(getent passwd "$u" | cut -d: -f6)"
  # A login-like clean environment: the installed folder rules apply (no --app-folder).
  runuser -u "$u" -- env -i HOME="$home" USER="$u" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

for u in "${users[@]}"; do
  [ "$(as_user "$u" leafwright-cli --version)" = "leafwright-cli $version" ] || fail "--version as $u"
  home="$(getent passwd "$u" | cut -d: -f6)"
  as_user "$u" leafwright-cli --help | grep -qx "Projects.ini in use: $home/.local/share/leafwright/Projects.ini" ||
    fail "--help as $u does not name $home/.local/share/leafwright/Projects.ini"
  # A document of the user's own after the sample text: both users convert at the same time.
  as_user "$u" sh -c 'printf "{\\rtf1\\ansi Written by %s\\par}" "$USER" > "$HOME/note.rtf"'
  settings=(ContentFile="$sample/Home-Composting.txt|$home/note.rtf" PageTemplate=/usr/share/leafwright/Themes/Meadow.html
    OutputLocation="$home/site" CharsPerPage=3000 ContentType=0 PrefixType=1 HeaderOnPage=1)
  if as_user "$u" leafwright-cli --help | grep -q ' new NAME'; then
    as_user "$u" leafwright-cli new Sample "${settings[@]}"
  else
    # A tool without the project commands: the project written as the window saves it.
    as_user "$u" sh -c 'mkdir -p "$HOME/.local/share/leafwright" && printf "[Sample]\r\nProjectName=Sample\r\n" > "$HOME/.local/share/leafwright/Projects.ini"'
    for kv in "${settings[@]}"; do
      as_user "$u" sh -c 'printf "%s\r\n" "$1" >> "$HOME/.local/share/leafwright/Projects.ini"' _ "$kv"
    done
  fi
done

echo "== package: two users build at once"
pids=()
for u in "${users[@]}"; do
  as_user "$u" leafwright-cli build Sample >"$work/$u.out" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || fail "build as ${users[$i]}: $(cat "$work/${users[$i]}.out")"
done

for u in "${users[@]}"; do
  home="$(getent passwd "$u" | cut -d: -f6)"
  ini="$home/.local/share/leafwright/Projects.ini"
  [ -f "$ini" ] || fail "no $ini"
  [ "$(stat -c %U "$ini")" = "$u" ] || fail "$ini is not $u's"
  as_user "$u" leafwright-cli list | grep -q $'^Sample\t[^N]' || fail "no LastRun stamp for $u: $(as_user "$u" leafwright-cli list)"
  [ -f "$home/site/index.html" ] || fail "no site for $u"
  # The user's own document, converted while the other user converted theirs, and nothing else.
  notes="$(grep -ho 'Written by [a-z0-9-]*' "$home"/site/*.html | sort -u)"
  [ "$notes" = "Written by $u" ] || fail "$u's site holds the notes: $notes"
  grep -q 'Approximately' "$work/$u.out" || fail "build as $u said: $(cat "$work/$u.out")"

  echo "== package: the window as $u under Xvfb"
  shown="$(as_user "$u" LEAFWRIGHT_EXIT_AFTER_SHOW=1 timeout 120 xvfb-run -a leafwright 2>"$work/$u.err" || true)"
  [ "$shown" = "shown" ] || fail "the window did not show for $u: $shown $(cat "$work/$u.err")"
done

[ "$(usr_state)" = "$before" ] || fail "something under /usr changed while the users worked"
for u in "${users[@]}"; do
  left="$(find /tmp /run/user -maxdepth 2 -name 'leafwright-*' -user "$u" 2>/dev/null)"
  [ -z "$left" ] || fail "conversion folders of $u left behind: $left"
done

echo "== package: purge"
apt-get purge -y -q leafwright
[ ! -e /usr/bin/leafwright ] && [ ! -e /usr/share/leafwright ] || fail "the purge left files behind"
echo "== package: all checks passed"
