#!/usr/bin/env bash
# Soaks tarvelo-server: on the sample data and on a generated tree of 100,000 comments, wrk
# with 64 connections on /countries alone and mixed with gateway reads and writes; 500 idle
# and slow connections held throughout (reopened when closed) while a fresh client is timed;
# 64 keep-alive connections counted for answers; /countries under 0, 1 and 2 new comments a
# second, sent on schedule; bursts of 1,500 connections that ask for the tree and read none
# of it; SIGTERM with 1,500 connections held, round after round; the mixed load on
# PostgreSQL while the database is stopped and started again. Prints requests/s, p99, errors
# (failed or non-2xx/3xx answers; wrk waits up to 10 s for one), connections never answered,
# the write rate reached, the exits, the outage's log lines and the server's memory (RSS)
# before, during and after (5 s after the load: the server gives freed memory back once a
# load is over).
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
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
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

tmp=$(mktemp -d /tmp/tarvelo-soak-XXXXXX)
server_pid=
pg_bin=
pg_started=
# PostgreSQL refuses to run as root; then it runs as nobody in a folder handed to it.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chown nobody:nogroup "$tmp"
fi
pg_ctl() { "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$tmp/pg" -l "$tmp/pg.log" -w "$@" >/dev/null; }
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$pg_started" ] && pg_ctl -m fast stop 2>/dev/null || true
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

# Runs wrk (and the paced writer beside it) and sets rps, p99, errors, rss (before/peak/after)
# and fields (the writer's key=value line).
measure() { # write rate, wrk args...
  local rate=$1; shift
  local before peak now
  before=$(rss_mb); peak=$before
  python3 "$clients" writer "$port" "$session" "$rate" "$seconds" >"$tmp/writer.out" &
  local writer_pid=$!
  wrk -t4 -c64 -d"$duration" --timeout 10s --latency "$@" >"$tmp/wrk.out" 2>&1 &
  local wrk_pid=$!
  while kill -0 "$wrk_pid" 2>/dev/null; do
    now=$(rss_mb); [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.5
  done
  wait "$wrk_pid" || true
  wait "$writer_pid" || true
  sleep 5
  rps=$(awk '/Requests\/sec:/ { printf "%.0f", $2 }' "$tmp/wrk.out")
  rps=${rps:-0}
  p99=$(awk '$1 == "99%" { print $2 }' "$tmp/wrk.out")
  p99=${p99:--}
  errors=$(awk '/Socket errors/ { gsub(",", ""); s += $4 + $6 + $8 + $10 } /Non-2xx/ { s += $5 } END { print s + 0 }' "$tmp/wrk.out")
  rss="$before/$peak/$(rss_mb)"
  fields=$(cat "$tmp/writer.out")
}
# One field of the writer's line: field NAME.
field() { sed -n "s/.*\\<$1=\\([^ ]*\\).*/\\1/p" <<<"$fields"; }

row_format='%-36s %10s %9s %7s %16s\n'
row() { printf "$row_format" "$1" "$rps" "$p99" "$errors" "$rss"; }

soak() { # name, database
  local name=$1 db=$2
  session=$("$server" add-account --db "$db" --user 1)
  python3 "$clients" bodies "$session" "$tmp"
  start_server "$db"
  export SOAK_DIR=$tmp SOAK_TARGET="/countries?id=1&sessionId=$session"
  echo
  echo "== $name (RSS at start $(rss_mb) MB)"
  printf "$row_format" "run" "requests/s" "p99" "errors" "RSS MB b/d/a"
  measure 0 -H 'Accept-Encoding: gzip' "http://127.0.0.1:$port$SOAK_TARGET"
  row "$name: /countries"
  for round in 1 2 3; do
    measure 0 -s "$tmp/mixed.lua" "http://127.0.0.1:$port"
    row "$name: mixed, round $round"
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

echo
echo "== 500 held connections (250 idle, 250 sending a header byte every 2 s, each reopened at once"
echo "   when the server closes it) while a fresh client asks for /countries every 0.25 s for 20 s;"
echo "   each sample: seconds in, held connections open, time to the answer's first byte"
python3 "$clients" held "$port" "$SOAK_TARGET" 500 20 >"$tmp/held.out"
grep -v '=' "$tmp/held.out" || true
fields=$(grep '=' "$tmp/held.out")
printf '%-28s %13s %11s %11s %11s %9s %17s\n' "run" "open min/max" "fresh p50" "p99" "max" "over 1 s" "unanswered/asked"
printf '%-28s %13s %11s %11s %11s %9s %17s\n' "100k tree: 500 held" "$(field open_min)/$(field open_max)" \
  "$(field p50) ms" "$(field p99) ms" "$(field max) ms" "$(field over1s)" "$(field unanswered)/$(field fresh)"
echo "   (held connections reopened after the server closed them: $(field reopened))"

echo
echo "== 64 keep-alive connections, one request after another, for $duration"
python3 "$clients" keepalive "$port" "$SOAK_TARGET" 64 "$seconds"

echo
echo "== /countries on the 100k tree while comments are added (each create sent on schedule on its"
echo "   own connection, 10 s limit; \"reached\": accepted creates a second over the run)"
printf '%-8s %8s %12s %10s %9s %7s %14s %16s %16s\n' "writes/s" "reached" "requests/s" "vs 0 w/s" "p99" "errors" \
  "write p50/max" "unanswered/sent" "RSS MB b/d/a"
base=
for rate in 0 1 2; do
  measure "$rate" -H 'Accept-Encoding: gzip' "http://127.0.0.1:$port$SOAK_TARGET"
  [ -n "$base" ] || base=$rps
  share=$(awk -v r="$rps" -v b="$base" 'BEGIN { if (b > 0) printf "%.0f %%", 100 * r / b; else print "-" }')
  printf '%-8s %8s %12s %10s %9s %7s %14s %16s %16s\n' "$rate" "$(field reached)" "$rps" "$share" "$p99" "$errors" \
    "$(field p50)/$(field max) ms" "$(field unanswered)/$(field sent)" "$rss"
done
echo "RSS at the end: $(rss_mb) MB"

echo
echo "== bursts of 1,500 connections on the 100k tree: each asks for /countries and reads none of"
echo "   it; held 2 s, then closed"
printf '%-36s %16s\n' "run" "RSS MB b/d/a"
python3 "$clients" burst "$port" "$SOAK_TARGET" 1500 3 "$server_pid" >"$tmp/burst.out"
while read -r fields; do
  printf '%-36s %16s\n' "100k tree: burst, round $(field round)" "$(field rss_before)/$(field rss_peak)/$(field rss_after)"
done <"$tmp/burst.out"
stop_server

echo
echo "== SIGTERM with 1,500 connections held (half idle, half with part of their headers sent),"
echo "   5 rounds on the 100k tree; RSS before the connections, with them held, and the exit"
python3 "$clients" stoprounds "$server" "$tmp/big.db" 1500 5 "$SOAK_TARGET" >"$tmp/stop.out"
grep -v '=' "$tmp/stop.out" || true
fields=$(grep '=' "$tmp/stop.out")
printf '%-36s %12s %14s %16s\n' "run" "clean exits" "slowest exit" "RSS MB b/d/a"
printf '%-36s %12s %14s %16s\n' "100k tree: SIGTERM, 1,500 held" "$(field clean)/$(field rounds)" "$(field exit_max) ms" \
  "$(field rss_before)/$(field rss_held)/exit"

for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -n -r); do
  [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && { pg_bin=$dir; break; }
done
echo
if [ -z "$pg_bin" ]; then
  echo "== no PostgreSQL outage row: initdb/pg_ctl not found (scripts/deps.sh installs postgresql)"
  exit 0
fi
echo "== PostgreSQL outage on the 100k tree: the mixed load for $duration, the database stopped a"
echo "   third of the way in (fast shutdown) and started again at two thirds"
"${as_owner[@]}" "$pg_bin/initdb" -D "$tmp/pg" -U tarvelo -A trust -E UTF8 --locale=C >/dev/null
pg_ctl -o "-c listen_addresses='' -k $tmp -c max_connections=300" start
pg_started=1
"$pg_bin/createdb" -h "$tmp" -U tarvelo soak
pg_uri="postgresql:///soak?host=$tmp&user=tarvelo"
"$server" copy-data --from "$tmp/big.db" --to "$pg_uri" 2>/dev/null
start_server "$pg_uri"
export SOAK_TARGET="/countries?id=1&sessionId=$session"
third=$(awk -v s="$seconds" 'BEGIN { printf "%.1f", s / 3 }')
( sleep "$third"; pg_ctl -m fast stop; sleep "$third"; pg_ctl -o "-c listen_addresses='' -k $tmp -c max_connections=300" start ) &
driver=$!
measure 0 -s "$tmp/mixed.lua" "http://127.0.0.1:$port"
wait "$driver"
log="$tmp/server.log"
outage_lines=$(grep -c '^database unavailable: ' "$log" || true)
count_lines=$(grep -c '^database still unavailable' "$log" || true)
end_lines=$(grep -c '^database answering again' "$log" || true)
failure_lines=$(grep -Ec '^(request failed|gateway: .* failed): ' "$log" || true)
printf '%-36s %10s %9s %7s %16s %24s\n' "run" "requests/s" "p99" "errors" "RSS MB b/d/a" "log: start/count/end/each"
printf '%-36s %10s %9s %7s %16s %24s\n' "100k tree on PostgreSQL: outage" "$rps" "$p99" "$errors" "$rss" \
  "$outage_lines/$count_lines/$end_lines/$failure_lines"
echo "   (errors: the /countries answered 503 while the database was away; \"each\": lines written for"
echo "   one failed request, which an outage no longer writes)"
grep -E '^database (still unavailable|answering again)' "$log" | sed 's/^/   /' || true
stop_server
