#!/usr/bin/env bash
# Kills a process that writes the offline store with SIGKILL, 200 times by default, checking
# after each kill that the store opens and holds exactly the old or the new tree. Half the
# rounds write the tree as one entry, half in pieces (site pieces in batches, then the index
# naming them, the kill aimed at a step picked at random); the summary counts both, and the
# kills that came while the index was on its way.
# Usage: bench/store_crash.sh [--rounds N] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=200
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target tst_storecrash >/dev/null
TARVELO_CRASH_ROUNDS=$rounds "$build/tests/crash/tst_storecrash" 2>&1 | grep -E 'QINFO|PASS   : .*killed|FAIL|Totals'
