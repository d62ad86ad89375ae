#!/usr/bin/env bash
# Runs every fuzz target built in <build>/fuzzers for a bounded time: first over its seed corpus in
# tests/fuzz/corpus/<name>/ (every earlier crash is kept there as a regression input), then on
# inputs of its own, which go to <build>/corpus/<name>/. A finding stops the run and leaves the
# input under <build>/findings/.
#
# Usage: tests/fuzz/run.sh <build folder> <seconds per target>
set -euo pipefail
cd "$(dirname "$0")/../.."

readonly build=$1 seconds=$2
readonly findings="$build/findings"
mkdir -p "$findings"

passed=0
failed=0
for fuzzer in "$build"/fuzzers/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  seeds="tests/fuzz/corpus/$name"
  found="$build/corpus/$name"
  mkdir -p "$found"
  [[ -d "$seeds" ]] || { echo "fuzz: $name has no seed corpus in $seeds" >&2; exit 1; }
  log="$build/$name.log"
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$found" "$seeds" >"$log" 2>&1; then
    echo "fuzz: $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
      grep -o '[0-9]*$') inputs, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz: $name FAILED; its log:" >&2
    tail -n 60 "$log" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
