#!/usr/bin/env bash
# How tarvelo-server grows with processes: GET /countries requests per second and
# sites.createSite calls per second for one process on SQLite and one, two and four
# processes on one PostgreSQL database, each behind the same nginx proxy (upstream with
# keep-alive), beside nginx serving the same /countries bytes from a file.
#
# Usage: bench/server_scale.sh [BUILD_DIR] [DURATION]   (defaults: build, 5s)
# Environment: ROUNDS (runs per figure, median printed; 3), READERS (wrk connections for
#              /countries; 32), WRITERS (concurrent createSite clients; 4),
#              COUNTRIES / SITES / COMMENTS (generated tree; 10 / 20 / 10),
#              SYNC_COMMIT (PostgreSQL synchronous_commit; off, the durability of SQLite's
#              WAL with synchronous=NORMAL: a power cut may lose the last commits, never
#              corrupts; "on" waits for the disk at every commit), WRK_THREADS (wrk's
#              threads for /countries) and NGINX_WORKERS (nginx worker processes), both
#              a quarter of the cores and at least 2 by default, so the load and the
#              proxy leave the rest to the servers and PostgreSQL, and KEEPALIVE (idle
#              connections each nginx worker keeps to the servers; 32), SERVER_THREADS
#              (each server's --threads: by default the cores left after wrk and nginx,
#              split between the processes of a configuration, at least 1; a number gives
#              every process that many; 0 passes no --threads, so every process takes one
#              I/O thread per core).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/server-helpers.sh
root=$PWD
build=${1:-build}
duration=${2:-5s}
rounds=${ROUNDS:-3}
readers=${READERS:-32}
writers=${WRITERS:-4}
countries=${COUNTRIES:-10}
sites=${SITES:-20}
comments=${COMMENTS:-10}
sync_commit=${SYNC_COMMIT:-off}
cores=$(nproc)
quarter=$(( cores / 4 > 2 ? cores / 4 : 2 ))
wrk_threads=${WRK_THREADS:-$quarter}
NGINX_WORKERS=${NGINX_WORKERS:-$quarter}
# wrk needs at least one connection per thread.
[ "$readers" -ge "$wrk_threads" ] || readers=$wrk_threads
keepalive=${KEEPALIVE:-32}
server_threads=${SERVER_THREADS:-}
case "$server_threads" in
  ''|[0-9]|[0-9][0-9]|[0-9][0-9][0-9]) ;;
  *) echo "SERVER_THREADS wants a whole number (0: the server's default)" >&2; exit 2 ;;
esac

# The --threads of each of PROCESSES servers on this machine, or nothing for the server's
# own default (one I/O thread per core).
threads_for() { # processes
  if [ -z "$server_threads" ]; then
    local left=$(( cores - wrk_threads - NGINX_WORKERS ))
    local share=$(( left / $1 ))
    echo $(( share > 1 ? share : 1 ))
  elif [ "$server_threads" -gt 0 ]; then
    echo "$server_threads"
  fi
}
# How a configuration's threads read in the output.
threads_label() { # threads (empty: the default)
  if [ -n "$1" ]; then echo "$1"; else echo "$cores (default)"; fi
}

scripts/deps.sh bench
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tarvelo-server store-create-bench
server=$(realpath "$build/server/tarvelo-server")
store_bench=$(realpath "$build/bench/store-create-bench")
[ -x "$server" ] || { echo "tarvelo-server not built in $build" >&2; exit 1; }

pg_bin=
for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -n -r); do
  [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && { pg_bin=$dir; break; }
done
[ -n "$pg_bin" ] || { echo "PostgreSQL's initdb/pg_ctl not found (scripts/deps.sh installs postgresql)" >&2; exit 1; }

tmp=$(mktemp -d /tmp/tarvelo-scale-XXXXXX)
server_pids=()
nginx_pid=
pg_started=
# PostgreSQL refuses to run as root; then it runs as nobody in a folder handed to it.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chown nobody:nogroup "$tmp"
fi

stop_servers() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  server_pids=()
}
stop_nginx() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  nginx_pid=
}
cleanup() {
  stop_servers
  stop_nginx
  [ -n "$pg_started" ] && "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$tmp/pg" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
requests_per_second() { awk '/Requests\/sec:/ { print $2 }'; }

# wrk ROUNDS times; the median of its requests per second. Arguments go to wrk.
measure() {
  for _ in $(seq "$rounds"); do wrk -d"$duration" "$@" | requests_per_second; done | median
}

# store-create-bench ROUNDS times on a database; the median of its creates per second.
store_rate() { # database
  for _ in $(seq "$rounds"); do "$store_bench" "$1" "$writers" "${duration%s}"; done | median
}

# Starts one server on a free port and sets started_port. Not run in a subshell, so the
# server's pid stays in server_pids and the server is stopped afterwards.
started_port=
start_server() { # database, log name, threads (empty: the server's default)
  local out="$tmp/$2.out" threads_option=()
  [ -n "${3:-}" ] && threads_option=(--threads "$3")
  "$server" serve --db "$1" --listen 127.0.0.1:0 "${threads_option[@]}" >"$out" 2>"$tmp/$2.log" &
  server_pids+=($!)
  local port
  port=$(listening_port "$out")
  [ -n "$port" ] || { echo "tarvelo-server did not start:" >&2; cat "$tmp/$2.log" >&2; exit 1; }
  started_port=$port
}

# nginx on a free port: a proxy to the given server ports, or (no ports) the file floor.
nginx_port=
start_nginx() { # ports...
  stop_nginx
  nginx_port=$(free_port)
  local conf="$tmp/nginx/nginx.conf" upstream="" location
  mkdir -p "$tmp/nginx/logs"
  if [ $# -gt 0 ]; then
    for port in "$@"; do upstream+="    server 127.0.0.1:$port;"$'\n'; done
    # As server/deploy/nginx.conf: keep-alive to the servers, closed before their 5 s limit.
    upstream="upstream tarvelo { least_conn;"$'\n'"$upstream    keepalive $keepalive; keepalive_timeout 4s; keepalive_requests 100000; }"
    # Buffers that hold a whole answer, so nginx never spills it to a temporary file.
    location="location / { proxy_pass http://tarvelo; proxy_http_version 1.1; proxy_set_header Connection \"\"; proxy_buffers 64 16k; proxy_busy_buffers_size 64k; gzip off; }"
  else
    location="location = /countries { root $tmp/www; default_type application/json; gzip_static on; gzip_vary on; }"
  fi
  local user_line=
  [ "$(id -u)" -eq 0 ] && user_line="user $(id -un);"
  cat >"$conf" <<EOF
$user_line
daemon off;
worker_processes $NGINX_WORKERS;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx/body;
  proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fastcgi;
  uwsgi_temp_path $tmp/nginx/uwsgi;
  scgi_temp_path $tmp/nginx/scgi;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 100000;
  keepalive_timeout 30s;
  $upstream
  server {
    listen 127.0.0.1:$nginx_port;
    $location
  }
}
EOF
  nginx -p "$tmp/nginx" -c "$conf" &
  nginx_pid=$!
  for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && break; sleep 0.05; done
}

echo "== generating $countries countries x $sites sites x $comments comments"
"$server" generate --db "$tmp/pristine.db" --countries "$countries" --sites "$sites" --comments "$comments"
session=$("$server" add-account --db "$tmp/pristine.db" --user 1)

# One sites.createSite call as the app sends it: AMF0 envelope, one AMF3 argument object.
amf3_string() { # text shorter than 64 bytes -> U29 length header + bytes, as printf escapes
  printf '\\x%02x%s' $(( ${#1} * 2 + 1 )) "$1"
}
printf "\x00\x03\x00\x00\x00\x01\x00\x10sites.createSite\x00\x02/1\xff\xff\xff\xff\x0a\x00\x00\x00\x01\x11\x0a\x0b\x01$(amf3_string sessionId)\x06$(amf3_string "$session")$(amf3_string userId)\x06$(amf3_string 1)$(amf3_string site)\x06$(amf3_string 'Bench site')$(amf3_string country)\x04\x01\x01" >"$tmp/create.amf"
cat >"$tmp/create.lua" <<EOF
local f = assert(io.open("$tmp/create.amf", "rb"))
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "application/x-amf"
EOF

query="/countries?id=1&sessionId=$session"
read_rate() { measure -t"$wrk_threads" -c"$readers" -H 'Accept-Encoding: gzip' "http://127.0.0.1:$nginx_port$query"; }
create_rate() {
  # Every answer must be an accepted create, or the figure counts failures.
  curl -sf -H 'Content-Type: application/x-amf' --data-binary @"$tmp/create.amf" "http://127.0.0.1:$nginx_port/gateway.php" \
    | grep -aq VALID || { echo "the gateway did not accept the create call" >&2; exit 1; }
  measure -t"$writers" -c"$writers" -s "$tmp/create.lua" "http://127.0.0.1:$nginx_port/gateway.php"
}

declare -A reads creates threads_used
labels=()

threads=$(threads_for 1)
echo "== 1 process on SQLite (--threads $(threads_label "$threads"))"
cp "$tmp/pristine.db" "$tmp/sqlite.db"
start_server "$tmp/sqlite.db" sqlite "$threads"
port=$started_port
mkdir -p "$tmp/www"
curl -sf -o "$tmp/www/countries" "http://127.0.0.1:$port$query"
curl -sf -H 'Accept-Encoding: gzip' -o "$tmp/www/countries.gz" "http://127.0.0.1:$port$query"
echo "/countries: $(stat -c %s "$tmp/www/countries") bytes of JSON, $(stat -c %s "$tmp/www/countries.gz") bytes gzip"
start_nginx "$port"
labels+=("1 x SQLite"); threads_used["1 x SQLite"]=$(threads_label "$threads")
reads["1 x SQLite"]=$(read_rate); creates["1 x SQLite"]=$(create_rate)
stop_nginx
stop_servers
cp "$tmp/pristine.db" "$tmp/store.db"
sqlite_store=$(store_rate "$tmp/store.db")

echo "== nginx serving the same bytes from a file"
start_nginx
cmp -s "$tmp/www/countries.gz" <(curl -sf -H 'Accept-Encoding: gzip' "http://127.0.0.1:$nginx_port$query") \
  || { echo "nginx does not serve the same gzip bytes" >&2; exit 1; }
nginx_reads=$(read_rate)
stop_nginx

echo "== PostgreSQL (synchronous_commit=$sync_commit)"
"${as_owner[@]}" "$pg_bin/initdb" -D "$tmp/pg" -U tarvelo -A trust -E UTF8 --locale=C >/dev/null
"${as_owner[@]}" "$pg_bin/pg_ctl" -D "$tmp/pg" -l "$tmp/pg.log" -w -o \
  "-c listen_addresses='' -k $tmp -c max_connections=400 -c shared_buffers=256MB -c synchronous_commit=$sync_commit" \
  start >/dev/null
pg_started=1
"$pg_bin/createdb" -h "$tmp" -U tarvelo storebench
"$server" copy-data --from "$tmp/pristine.db" --to "postgresql:///storebench?host=$tmp&user=tarvelo" 2>/dev/null
pg_store=$(store_rate "postgresql:///storebench?host=$tmp&user=tarvelo")
for processes in 1 2 4; do
  threads=$(threads_for "$processes")
  echo "== $processes x PostgreSQL (--threads $(threads_label "$threads") each)"
  "$pg_bin/createdb" -h "$tmp" -U tarvelo "bench$processes"
  uri="postgresql:///bench$processes?host=$tmp&user=tarvelo"
  "$server" copy-data --from "$tmp/pristine.db" --to "$uri" 2>/dev/null
  ports=()
  for i in $(seq "$processes"); do
    start_server "$uri" "pg$processes-$i" "$threads"
    ports+=("$started_port")
  done
  start_nginx "${ports[@]}"
  cmp -s "$tmp/www/countries.gz" <(curl -sf -H 'Accept-Encoding: gzip' "http://127.0.0.1:$nginx_port$query") \
    || { echo "PostgreSQL does not give the same /countries bytes as SQLite" >&2; exit 1; }
  label="$processes x PostgreSQL"
  labels+=("$label"); threads_used[$label]=$(threads_label "$threads")
  reads[$label]=$(read_rate); creates[$label]=$(create_rate)
  stop_nginx
  stop_servers
done

base_reads=${reads["1 x SQLite"]}
base_creates=${creates["1 x SQLite"]}
echo
echo "$cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; wrk $duration per run, median of $rounds;"
echo "/countries with Accept-Encoding: gzip, $readers connections on $wrk_threads wrk threads, $NGINX_WORKERS nginx workers;"
echo "createSite with $writers concurrent clients, each waiting for its answer (which includes the"
echo "rebuilt tree of that process); every server behind nginx (upstream keep-alive);"
echo "--threads is each process's I/O threads (it runs twice as many handlers, at least 8)."
printf '%-20s %14s %10s %10s %16s %10s  %s\n' "" "/countries/s" "vs SQLite" "vs nginx" "createSite/s" "vs SQLite" "--threads"
printf '%-20s %14.0f %10s %9.0f%% %16s %10s\n' "nginx, file" "$nginx_reads" "" 100 "" ""
for label in "${labels[@]}"; do
  awk -v l="$label" -v r="${reads[$label]}" -v c="${creates[$label]}" -v br="$base_reads" -v bc="$base_creates" -v n="$nginx_reads" \
    -v t="${threads_used[$label]}" \
    'BEGIN { printf "%-20s %14.0f %9.0f%% %9.0f%% %16.0f %9.0f%%  %s\n", l, r, 100 * r / br, 100 * r / n, c, 100 * c / bc, t }'
done
echo
echo "Sites created through the store alone ($writers threads, no HTTP, no cached tree):"
awk -v a="$sqlite_store" -v b="$pg_store" \
  'BEGIN { printf "  SQLite %.0f/s, PostgreSQL %.0f/s (%.0f%% of SQLite)\n", a, b, 100 * b / a }'
