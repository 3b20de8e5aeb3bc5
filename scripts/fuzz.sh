#!/usr/bin/env bash
# The long fuzz run: every fuzz target with CASES cases (default 100000), one after the other, in
# the test build's Wine prefix under one X server. Usage:
#   scripts/fuzz.sh [CASES] [BUILD_DIR] [NAME_FILTER]
# Environment: NORVANE_FUZZ_SEED (base seed), NORVANE_FUZZ_LIMIT_MS (time limit per case).
# A case that crashes or hangs ends its target with the case's seed; run it again alone with
#   NORVANE_FUZZ_REPLAY=<seed> scripts/fuzz.sh 1 BUILD_DIR <target filter>
# Prints one line per target ("fuzz <target>: cases=... crashes=... hangs=... unexpected=...
# outside=...") and exits non-zero when any target reported anything.
set -uo pipefail
cases=${1:-100000}
build=$(cd "${2:-build}" && pwd)
filter=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
test_build="$build/test"
export NORVANE_WINEPREFIX="$test_build/wineprefix" SHIP_BIN_DIR="$build/bin" TEST_BIN_DIR="$test_build/bin"
export SOURCE_DIR="$root" TEST_WORK_DIR="$test_build/work" NORVANE_FUZZ_CASES="$cases"
[ -d "$NORVANE_WINEPREFIX" ] || "$root/scripts/wine-prefix.sh" fresh "$test_build/wineprefix-template" "$NORVANE_WINEPREFIX"
mkdir -p "$TEST_WORK_DIR"
logdir="$test_build/fuzz-logs"
mkdir -p "$logdir"
status=0
# The targets are the files of tests/fuzz; all live in one program, which runs one file at a time.
exe="$test_build/bin/tests_fuzz.exe"
for src in "$root"/tests/fuzz/*_fuzz_test.cpp; do
  name=$(basename "$src" _test.cpp)
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  log="$logdir/$name.log"
  start=$(date +%s)
  xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/wine-run" "$exe" "--test-file=fuzz/$(basename "$src")" >"$log" 2>&1
  rc=$?
  grep -E '^fuzz .*cases=|^FUZZ ' "$log"
  if [ $rc -ne 0 ]; then
    status=1
    echo "$name: exit $rc after $(( $(date +%s) - start )) s (log: $log)"
    grep -E 'FUZZ (CRASH|HANG)' "$log" | sed 's/^/  /'
  fi
done
exit $status
