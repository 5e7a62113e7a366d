#!/usr/bin/env bash
# Runs one whole build through the command-line tool and compares the site byte for byte.
# Usage: run_case.sh CLI CASE_DIR
#
# CASE_DIR holds:
#   input/          the app folder: Projects.ini, RSS.INI, content, template (paths in
#                   Projects.ini are relative to it; the tool runs inside a copy of it)
#   project         the name given to "build"
#   list.stdout     what "list" prints before the build
#   build.exit      the exit status of "build"
#   build.stdout    what "build" prints on standard output
#   build.stderr    what "build" prints on standard error ("@APP@" for the app folder)
#   stamped         "yes" when the build stamps LastRun, "no" when Projects.ini stays as it was
#   expected/       the site the build writes into input/site; absent when it writes none
#                   (.gitkeep files keep empty folders in it and are not compared)
#   feed-server     present when the case reads feeds: tests/feed_server.py serves
#                   tests/data/feeds on 127.0.0.1, and "@PORT@" in the input and in the
#                   expected files stands for its port
# The feed cache goes into the work folder, never the user's.
set -uo pipefail

cli="$1"
case_dir="$2"
work="$(mktemp -d)"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export XDG_CACHE_HOME="$work/cache"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid"; rm -rf "$work"' EXIT
cp -r "$case_dir/input" "$work/app"
if [ -e "$case_dir/feed-server" ]; then
  here="$(cd "$(dirname "$0")" && pwd)"
  coproc SERVER { exec python3 "$here/../feed_server.py" "$here/../data/feeds"; }
  server_pid=$SERVER_PID
  read -r port <&"${SERVER[0]}" || { echo "FAIL: the feed server did not start"; exit 1; }
  # The expected files with the port put in, compared in place of the case's own.
  cp -r "$case_dir" "$work/case"
  grep -rlZ '@PORT@' "$work/app" "$work/case" | xargs -0 -r sed -i "s/@PORT@/$port/g"
  case_dir="$work/case"
fi
cp "$work/app/Projects.ini" "$work/Projects.before"
cd "$work/app"

"$cli" --app-folder "$work/app" list >"$work/list.stdout" 2>"$work/list.stderr"
rc=$?
[ "$rc" -eq 0 ] || fail "list exited with $rc"
cmp -s "$work/list.stdout" "$case_dir/list.stdout" || { fail "list output differs"; diff "$case_dir/list.stdout" "$work/list.stdout"; }
[ -s "$work/list.stderr" ] && fail "list wrote to standard error: $(cat "$work/list.stderr")"

"$cli" --app-folder "$work/app" build "$(cat "$case_dir/project")" >"$work/build.stdout" 2>"$work/build.stderr"
rc=$?
[ "$rc" -eq "$(cat "$case_dir/build.exit")" ] || fail "build exited with $rc, expected $(cat "$case_dir/build.exit")"
cmp -s "$work/build.stdout" "$case_dir/build.stdout" || { fail "build standard output differs"; diff "$case_dir/build.stdout" "$work/build.stdout"; }
# "@APP@" in build.stderr stands for the app folder, which changes from run to run.
sed -i "s|$work/app|@APP@|g" "$work/build.stderr"
cmp -s "$work/build.stderr" "$case_dir/build.stderr" || { fail "build standard error differs"; diff "$case_dir/build.stderr" "$work/build.stderr"; }

# The build changes no line of Projects.ini but, when it gets that far, the project's LastRun.
if [ "$(cat "$case_dir/stamped")" = yes ]; then
  cmp -s "$work/Projects.before" "$work/app/Projects.ini" && fail "LastRun was not stamped"
  diff <(grep -v '^LastRun=' "$work/Projects.before") <(grep -v '^LastRun=' "$work/app/Projects.ini") >/dev/null \
    || fail "Projects.ini changed beyond LastRun"
else
  cmp -s "$work/Projects.before" "$work/app/Projects.ini" || fail "Projects.ini changed"
fi

if [ -d "$case_dir/expected" ]; then
  diff -r --exclude=.gitkeep "$case_dir/expected" "$work/app/site" || fail "the site differs from the expected one"
else
  [ -e "$work/app/site" ] && fail "a site was written"
fi
[ -e "$work/app/Temp" ] && fail "the Temp folder was left behind"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "ok: $(basename "$case_dir")"
