#!/usr/bin/env bash
# Soaks tarvelo-server: on the sample data and on a generated tree of 100,000 comments, wrk
# with 64 connections on /countries alone and mixed with gateway reads and writes; 500 idle
# and slow connections held while a fresh client is timed; 64 keep-alive connections counted
# for answers; /countries under 0, 1 and 2 new comments a second. Prints requests/s, p99,
# errors (failed or non-2xx/3xx answers; wrk waits up to 10 s for one), connections never
# answered and the server's memory (RSS) before, during and after.
#
# Usage: bench/soak.sh [--duration 60s] [--server PATH] [BUILD_DIR]
#   --duration  length of each wrk run (default 60s; e.g. 10s to try it out)
#   --server    a tarvelo-server binary to measure instead of BUILD_DIR's (e.g. an older build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/server-helpers.sh
root=$PWD
duration=60s
server=
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --duration) duration=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
seconds=${duration%s}

scripts/deps.sh bench
if [ -z "$server" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
  cmake --build "$build" --target tarvelo-server >/dev/null
  server=$build/server/tarvelo-server
fi
[ -x "$server" ] || { echo "no tarvelo-server at $server" >&2; exit 1; }
clients="$root/bench/soak_clients.py"

tmp=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

rss_mb() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$server_pid/status"; }

start_server() { # database file
  "$server" serve --db "$1" --listen 127.0.0.1:0 >"$tmp/server.out" 2>"$tmp/server.log" &
  server_pid=$!
  port=$(listening_port "$tmp/server.out")
  [ -n "$port" ] || { echo "tarvelo-server did not start" >&2; cat "$tmp/server.log" >&2; exit 1; }
  target="/countries?id=1&sessionId=$session"
  curl -sf -o /dev/null -H 'Accept-Encoding: gzip' "http://127.0.0.1:$port$target"
}

stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

# The mix: of every 100 requests, 70 /countries, 29 store reads, 1 new comment.
cat >"$tmp/mixed.lua" <<'EOF_LUA'
local dir = os.getenv("SOAK_DIR")
local function slurp(name) local f = io.open(dir .. "/" .. name, "rb"); local s = f:read("*a"); f:close(); return s end
local store, comment = slurp("store.amf"), slurp("comment.amf")
local countries = os.getenv("SOAK_TARGET")
local n = 0
request = function()
  n = n + 1
  local m = n % 100
  if m < 70 then return wrk.format("GET", countries, { ["Accept-Encoding"] = "gzip" }) end
  local body = (m == 99) and comment or store
  return wrk.format("POST", "/gateway.php", { ["Content-Type"] = "application/x-amf" }, body)
end
EOF_LUA

printf '%-44s %10s %9s %7s %17s\n' "run" "requests/s" "p99" "errors" "RSS MB b/d/a"
# Runs wrk (and an optional writer beside it); prints one row.
measure() { # label, write rate, wrk args...
  local label=$1 rate=$2; shift 2
  local before peak now
  before=$(rss_mb); peak=$before
  python3 "$clients" writer "$port" "$session" "$rate" "$seconds" >"$tmp/writer.out" &
  local writer=$!
  wrk -t4 -c64 -d"$duration" --timeout 10s --latency "$@" >"$tmp/wrk.out" 2>&1 &
  local wrk_pid=$!
  while kill -0 "$wrk_pid" 2>/dev/null; do
    now=$(rss_mb); [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.5
  done
  wait "$wrk_pid" || true
  wait "$writer" || true
  sleep 2
  local rps p99 errors
  rps=$(awk '/Requests\/sec:/ { printf "%.0f", $2 }' "$tmp/wrk.out")
  p99=$(awk '$1 == "99%" { print $2 }' "$tmp/wrk.out")
  errors=$(awk '/Socket errors/ { gsub(",", ""); s += $4 + $6 + $8 + $10 } /Non-2xx/ { s += $5 } END { print s + 0 }' "$tmp/wrk.out")
  printf '%-44s %10s %9s %7s %17s\n' "$label" "${rps:-0}" "${p99:--}" "$errors" "$before/$peak/$(rss_mb)"
  [ "$rate" = 0 ] || echo "    writer: $(cat "$tmp/writer.out")"
}

soak() { # name, database
  local name=$1 db=$2
  session=$("$server" add-account --db "$db" --user 1)
  python3 "$clients" bodies "$session" "$tmp"
  start_server "$db"
  export SOAK_DIR=$tmp SOAK_TARGET="/countries?id=1&sessionId=$session"
  echo "== $name (RSS at start $(rss_mb) MB)"
  measure "$name: /countries" 0 -H 'Accept-Encoding: gzip' "http://127.0.0.1:$port$SOAK_TARGET"
  for round in 1 2 3; do
    measure "$name: mixed, round $round" 0 -s "$tmp/mixed.lua" "http://127.0.0.1:$port"
  done
}

echo "== tarvelo-server: $server; wrk -t4 -c64 -d$duration; $(nproc) cores"
"$server" serve --db "$tmp/sample.db" --listen 127.0.0.1:0 --sample-data >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
listening_port "$tmp/server.out" >/dev/null
stop_server
soak "sample data" "$tmp/sample.db"
stop_server

echo "== generating 10 countries x 100 sites x 100 comments"
"$server" generate --db "$tmp/big.db" --countries 10 --sites 100 --comments 100
soak "100k tree" "$tmp/big.db"

echo "== held connections: 250 idle and 250 sending a header byte every 2 s"
python3 "$clients" held "$port" "$SOAK_TARGET" 500 20
echo "== 64 keep-alive connections, one request after another, for $duration"
python3 "$clients" keepalive "$port" "$SOAK_TARGET" 64 "$seconds"

echo "== /countries on the 100k tree while comments are added"
for rate in 0 1 2; do
  measure "100k tree: /countries, $rate writes/s" "$rate" -H 'Accept-Encoding: gzip' "http://127.0.0.1:$port$SOAK_TARGET"
done
echo "RSS at the end: $(rss_mb) MB"
stop_server
