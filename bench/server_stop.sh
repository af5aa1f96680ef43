#!/usr/bin/env bash
# Stops tarvelo-server with SIGTERM while it holds many connections (half idle, half with
# part of their headers sent), round after round, and counts the clean exits (status 0).
# A crash in any round shows as a negative status (-11 SIGSEGV, -6 SIGABRT).
#
# Usage: bench/server_stop.sh [--connections 1500] [--rounds 20] [--server PATH] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
connections=1500
rounds=20
server=
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --connections) connections=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
if [ -z "$server" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
  cmake --build "$build" --target tarvelo-server >/dev/null
  server=$build/server/tarvelo-server
fi
[ -x "$server" ] || { echo "no tarvelo-server at $server" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
session=$("$server" add-account --db "$tmp/stop.db" --user 1)
"$server" serve --db "$tmp/stop.db" --listen 127.0.0.1:0 --sample-data >"$tmp/out" 2>/dev/null &
pid=$!
for _ in $(seq 200); do grep -q '^listening on' "$tmp/out" 2>/dev/null && break; sleep 0.05; done
kill "$pid"; wait "$pid" || true

echo "== SIGTERM with $connections connections held, $rounds rounds ($(nproc) cores): $server"
python3 bench/soak_clients.py stoprounds "$server" "$tmp/stop.db" "$connections" "$rounds" \
  "/countries?id=1&sessionId=$session" | tee "$tmp/rounds.out"
summary=$(tail -n 1 "$tmp/rounds.out")
[[ "$summary" == *" failed=0 "* ]]
