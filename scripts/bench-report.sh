#!/usr/bin/env bash
# Builds and runs every benchmark under bench/ and writes their figures, each beside the
# baseline measured in the same run (wc -l, cp -r, Python's configparser, Hugo, the program's
# own start without projects), with the machine they ran on, to docs/benchmarks.md. The same
# table replaces the "Benchmarks" block at the end of README.md (between its markers).
#
# Usage: bench-report.sh [--quick] [--report-only] [BUILD_DIR]
#   --quick        smaller sizes where a benchmark offers them (BuildBench --quick: 10 MB instead
#                  of 10 and 50 MB; ProjectsFileBench 20,000 projects; StartupBench 20,000 projects)
#   --report-only  writes the report again from the outputs of the last run (BUILD_DIR/bench-report)
# The whole report takes about 10 minutes on a 2-core machine; --quick about 3.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
run=1
build="$here/build-bench"
for a in "$@"; do
  case "$a" in
    --quick) quick=1 ;;
    --report-only) run=0 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) build="$(realpath -m "$a")" ;; # the benchmarks run in a folder of their own
  esac
done
report="$here/docs/benchmarks.md"
readme="$here/README.md"

benches=()
for f in "$here"/bench/*Bench.cpp; do benches+=("$(basename "$f" .cpp)"); done

out="$build/bench-report" # each benchmark's output, kept for --report-only
if [ "$run" = 1 ]; then
echo "== building ${benches[*]} in $build (RelWithDebInfo)"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEAFWRIGHT_BUILD_TESTS=OFF \
  -DLEAFWRIGHT_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${benches[@]}" leafwright_assets

work="$(mktemp -d "${TMPDIR:-/tmp}/leafwright-bench-report-XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen

# The arguments each benchmark takes for a full or a quick run.
args_for() {
  case "$1" in
    BuildBench) if [ "$quick" = 1 ]; then echo "--quick"; fi ;;
    ProjectsFileBench) if [ "$quick" = 1 ]; then echo "20000"; else echo "100000"; fi ;;
    TextBench)
      if [ "$quick" = 1 ]; then echo "--cli $build/Leafwright/leafwright-cli --quick"
      else echo "--cli $build/Leafwright/leafwright-cli"; fi ;;
    StartupBench)
      if [ "$quick" = 1 ]; then echo "$build/Leafwright/leafwright 20000 3"
      else echo "$build/Leafwright/leafwright 100000 5"; fi ;;
  esac
}

status=0
started=$(date +%s)
for b in "${benches[@]}"; do
  echo "== $b $(args_for "$b")"
  t0=$(date +%s)
  # shellcheck disable=SC2046
  if (cd "$work" && "$build/bench/$b" $(args_for "$b")) >"$out/$b.out" 2>"$out/$b.err"; then
    echo "ok" >"$out/$b.status"
  else
    echo "failed (status $?)" >"$out/$b.status"
    status=1
  fi
  echo "$(( $(date +%s) - t0 ))" >"$out/$b.seconds"
  cat "$out/$b.out"
  if [ -s "$out/$b.err" ]; then sed 's/^/  stderr: /' "$out/$b.err" | tail -n 20; fi
done
echo "$(( $(date +%s) - started ))" >"$out/total.seconds"
echo "$quick" >"$out/quick"
cut -d' ' -f1-3 /proc/loadavg >"$out/load"
date -u '+%Y-%m-%d %H:%M UTC' >"$out/date"
else
  status=0
  [ -d "$out" ] || { echo "no earlier run in $out" >&2; exit 2; }
  quick="$(cat "$out/quick")"
fi
total="$(cat "$out/total.seconds")"

cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
mem="$(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)"
fs_tmp="$(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $2 }')"
fs_build="$(df -T "$build" | awk 'NR == 2 { print $2 }')"
load="$(cat "$out/load")"

# The table: a benchmark's headings and context lines, and every line that holds a figure
# with its baseline or its target; lines of detail stay in the full output below it.
figures_table() {
  echo "| Benchmark | Figure (beside its baseline from the same run) |"
  echo "|---|---|"
  for b in "${benches[@]}"; do
    if [ "$(cat "$out/$b.status")" != ok ]; then
      echo "| $b | $(cat "$out/$b.status"): $(tail -n 1 "$out/$b.err" | sed 's/|/\\|/g') |"
      continue
    fi
    awk -v bench="$b" '
      function row(text) { gsub(/\|/, "\\|", text); gsub(/ +/, " ", text); sub(/^ /, "", text); print "| " bench " | " text " |" }
      /^[[:space:]]*$/ || /^Leafwright build benchmark in/ || /^measure +ours/ || /^sections listed/ { next }
      /^== / { sub(/^== /, ""); row("**" $0 "**"); next }
      /limit|target|baseline|ratio|configparser|Hugo|wc -l|cp -r|vs |<= |>= |projects \(/ { row($0); next }
      /^[^ ]/ { row("*" $0 "*") }
    ' "$out/$b.out"
  done
}

machine_table() {
  echo "| Machine | |"
  echo "|---|---|"
  echo "| Processors (nproc) | $(nproc) |"
  echo "| CPU | $cpu |"
  echo "| Memory | $mem |"
  echo "| Kernel | $(uname -r) |"
  echo "| File system (temporary folder, build) | $fs_tmp, $fs_build |"
  echo "| Load average at the end | $load |"
  echo "| Run | $(cat "$out/date"), $( [ "$quick" = 1 ] && echo quick || echo full ) sizes, ${total} s in all |"
}

{
  echo "# Benchmarks"
  echo
  echo "Made by \`bash scripts/bench-report.sh\`$( [ "$quick" = 1 ] && echo ' --quick'). Every figure stands beside a baseline"
  echo "measured in the same run on the same machine, so a busy machine slows both."
  echo
  machine_table
  echo
  figures_table
  echo
  echo "## Full output"
  for b in "${benches[@]}"; do
    echo
    echo "### $b ($(cat "$out/$b.status"), $(cat "$out/$b.seconds") s)"
    echo
    echo '```'
    cat "$out/$b.out"
    if [ -s "$out/$b.err" ]; then echo "--- standard error"; tail -n 20 "$out/$b.err"; fi
    echo '```'
  done
} >"$report"
echo "== wrote $report"

# The README keeps the latest table between its markers.
if grep -q '<!-- benchmarks:start -->' "$readme" && grep -q '<!-- benchmarks:end -->' "$readme"; then
  block="$(mktemp)"
  {
    echo '<!-- benchmarks:start -->'
    machine_table
    echo
    figures_table
    echo '<!-- benchmarks:end -->'
  } >"$block"
  python3 - "$readme" "$block" <<'PY'
import sys
readme, block = sys.argv[1], sys.argv[2]
text = open(readme, encoding="utf-8").read()
start = text.index("<!-- benchmarks:start -->")
end = text.index("<!-- benchmarks:end -->") + len("<!-- benchmarks:end -->")
new = open(block, encoding="utf-8").read().rstrip("\n")
open(readme, "w", encoding="utf-8").write(text[:start] + new + text[end:])
PY
  rm -f "$block"
  echo "== updated the Benchmarks block of README.md"
fi
exit "$status"
