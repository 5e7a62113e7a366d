#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60) on its seed corpus.
# Usage: fuzz.sh [SECONDS] [BUILD_DIR]
# Seeds are read from tests/fuzz/corpus/<target>/ and never written; what a run finds goes to
# BUILD_DIR/fuzz-work/corpus/<target>/ (kept for the next run), crashes to
# BUILD_DIR/fuzz-work/crashes/. Exit status 1 when any target found a crash, leak or hang.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
targets=(fuzz_ini_roundtrip fuzz_content_cutting fuzz_template_merge fuzz_read_integer fuzz_feed_parse)

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEAFWRIGHT_FUZZ=ON -DLEAFWRIGHT_BUILD_GUI=OFF -DLEAFWRIGHT_BUILD_TESTS=OFF \
  -DLEAFWRIGHT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

work="$build/fuzz-work"
mkdir -p "$work/crashes"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t"
  echo "== $t for ${seconds}s"
  log="$work/$t.log"
  if "$build/fuzz/$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/crashes/$t-" "$work/corpus/$t" "$here/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^Done" "$log" | tr '\n' ' '; echo
  else
    failed+=("$t")
    tail -n 60 "$log"
    echo "!! $t failed; the input is in $work/crashes/ (log: $log)"
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no faults found"
