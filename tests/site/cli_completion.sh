#!/usr/bin/env bash
# The bash completion of leafwright-cli offers the saved projects' names where a command
# takes one, also after options, and never evaluates a name.
set -euo pipefail
script="$(cd "$(dirname "$0")/../../packaging" && pwd)/leafwright-cli.bash-completion"
fail() { echo "FAIL: $*" >&2; exit 1; }

# What bash-completion's helpers would give: the words of the line and the one completed.
_init_completion() {
  words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
  cur=${words[cword]} prev=${words[cword - 1]}
}
_filedir() { COMPREPLY=(DIR); }
complete() { :; }
leafwright-cli() { printf '%s\t2026-01-01\t/out\n' 'Alpha' 'Beta site' 'A $(touch /tmp/pwned-$$)'; }
# shellcheck source=/dev/null
source "$script"

offered() {
  COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMPREPLY=()
  _leafwright_cli
  if ((${#COMPREPLY[@]})); then printf '%s|' "${COMPREPLY[@]}"; fi
}

check() {
  local want=$1
  shift
  local got
  got=$(offered "$@")
  [ "$got" = "$want" ] || fail "'$*': offered '$got', expected '$want'"
}

check 'build|' leafwright-cli bu
check 'Alpha|A\ \$\(touch\ /tmp/pwned-\$\$\)|' leafwright-cli build A
check 'Beta\ site|' leafwright-cli build --offline B
check 'Beta\ site|' leafwright-cli --app-folder /x show B
check '--offline|' leafwright-cli build --off
check '' leafwright-cli build Alpha B
check '' leafwright-cli publish Alpha --to B
check 'Alpha|' leafwright-cli new X --from Al
check '' leafwright-cli new Al
check 'DIR|' leafwright-cli --app-folder ''
[ ! -e /tmp/pwned-$$ ] || fail "a project name was evaluated"
echo "completion offers names after options and quotes them"
