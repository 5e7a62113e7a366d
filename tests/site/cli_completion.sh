#!/usr/bin/env bash
# The bash completion of leafwright-cli, with bash-completion's own helpers and the real
# program: it offers the saved projects' names where a command takes one, also after options,
# quoted as the line needs them and never evaluated; the keys of set and new after the name;
# publish's options after build only with --publish.
# Usage: cli_completion.sh LEAFWRIGHT_CLI
set -euo pipefail
cli=$1
script="$(cd "$(dirname "$0")/../../packaging" && pwd)/leafwright-cli.bash-completion"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
_filedir() { COMPREPLY=(DIR); }
mkdir -p "$work/app"
for name in 'Alpha' 'Beta site' 'A $(touch /tmp/pwned-$$)' 'My Site' "It's \"q\""; do
  printf '[%s]\r\nOutputLocation=/out\r\n\r\n' "$name"
done >"$work/app/Projects.ini"
# The program on the projects above, whatever folder the line names.
leafwright-cli() {
  local -a args=()
  while (($#)); do
    if [[ $1 == --app-folder ]]; then shift 2; else args+=("$1"); shift; fi
  done
  "$cli" --app-folder "$work/app" "${args[@]}"
}
# shellcheck source=/dev/null
source "$script"

offered() {
  COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE} COMPREPLY=()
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

# After an opening quote the name as that quote needs it: the shell adds the closing quote.
check 'My Site|' leafwright-cli show '"My S'
check "My Site|" leafwright-cli show "'My S"
check 'It'"'"'s \"q\"|' leafwright-cli delete '"It'
check "It'\\''s \"q\"|" leafwright-cli delete "'It"
check 'My\ Site|' leafwright-cli show My
check 'My\ Site|' leafwright-cli show 'My\ S'

# The keys of set and new, from the program's table, each with its "=".
check 'ContentFile=|ContentType=|' leafwright-cli set Alpha Con
check 'ContentFile=|ContentType=|' leafwright-cli new Fresh --from Alpha cont
check 'HeaderTitle=|' leafwright-cli set Alpha CharsPerPage=3 HeaderT
check '' leafwright-cli set Alpha HeaderTitle=x
check '' leafwright-cli set Alpha ProjectN
keys=$(offered leafwright-cli set Alpha '')
for key in $("$cli" help keys | awk '/^  [A-Za-z]+ /{print $1}'); do
  [[ $keys == *"|$key=|"* || $keys == "$key=|"* ]] || fail "set offers no $key= ($keys)"
done

# Publish's options after build only once --publish is there.
check '--offline|--publish|--json|' leafwright-cli build Alpha --
check '--dry-run|' leafwright-cli build Alpha --publish --dr
check '' leafwright-cli build Alpha --dr
check '--dry-run|' leafwright-cli publish Alpha --dr
check 'keys|' leafwright-cli help k
echo "completion offers names, keys and options where they belong, quoted as the line needs"
