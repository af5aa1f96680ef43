#!/usr/bin/env bash
# Kills a copy of the app with SIGKILL at random moments while its outbox sends 15 new sites
# to a real tarvelo-server, again and again, then checks that each site reached the server
# exactly once. 200 kills by default (./test runs 12).
# Usage: bench/outbox_kill.sh [--rounds N] [BUILD_DIR]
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
cmake --build "$build" --target tst_outbox tarvelo-server >/dev/null
TARVELO_OUTBOX_KILLS=$rounds QT_QPA_PLATFORM=offscreen "$build/tests/integration/tst_outbox" eachEntryOnceThroughKills 2>&1 \
  | grep -E 'PASS|FAIL|Totals|Actual|Expected'
