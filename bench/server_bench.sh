#!/usr/bin/env bash
# Measures tarvelo-server against nginx serving the same /countries bytes, and the AMF
# gateway's calls per second.
#
# Usage: bench/server_bench.sh [BUILD_DIR] [DURATION]   (defaults: build, 5s)
# Environment: THREADS (wrk threads, 2), CONNECTIONS (wrk connections, 32),
#              COUNTRIES / SITES / COMMENTS (generated tree size, 10 / 100 / 100).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/server-helpers.sh
root=$PWD
build=${1:-build}
duration=${2:-5s}
threads=${THREADS:-2}
connections=${CONNECTIONS:-32}
countries=${COUNTRIES:-10}
sites=${SITES:-100}
comments=${COMMENTS:-100}

scripts/deps.sh bench
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tarvelo-server
server=$(find "$build" -type f -name tarvelo-server -perm -u+x | head -n 1)
[ -n "$server" ] || { echo "tarvelo-server not built in $build" >&2; exit 1; }

tmp=$(mktemp -d)
server_pid=
nginx_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

requests_per_second() { # wrk output on stdin
  awk '/Requests\/sec:/ { print $2 }'
}

echo "== generating $countries countries x $sites sites x $comments comments"
"$server" generate --db "$tmp/bench.db" --countries "$countries" --sites "$sites" --comments "$comments"
session=$("$server" add-account --db "$tmp/bench.db" --user 1)

"$server" serve --db "$tmp/bench.db" --listen 127.0.0.1:0 >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
server_port=$(listening_port "$tmp/server.out")
[ -n "$server_port" ] || { echo "tarvelo-server did not start" >&2; cat "$tmp/server.log" >&2; exit 1; }
url="http://127.0.0.1:$server_port/countries?id=1&sessionId=$session"

# The same bytes for nginx: the identity answer and its gzip twin for gzip_static.
mkdir -p "$tmp/www"
curl -sf -o "$tmp/www/countries" "$url"
curl -sf -H 'Accept-Encoding: gzip' -o "$tmp/www/countries.gz" "$url"
identity_bytes=$(stat -c %s "$tmp/www/countries")
gzip_bytes=$(stat -c %s "$tmp/www/countries.gz")
echo "/countries: $identity_bytes bytes of JSON, $gzip_bytes bytes gzip"

nginx_port=$(free_port)
mkdir -p "$tmp/nginx/logs"
user_line=
[ "$(id -u)" -eq 0 ] && user_line="user $(id -un);"
cat >"$tmp/nginx/nginx.conf" <<EOF
$user_line
daemon off;
worker_processes auto;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log $tmp/nginx/logs/access.log;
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
  server {
    listen 127.0.0.1:$nginx_port;
    root $tmp/www;
    location = /countries {
      default_type application/json;
      gzip_static on;
      gzip_vary on;
    }
  }
}
EOF
nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/countries" && break; sleep 0.05; done
nginx_url="http://127.0.0.1:$nginx_port/countries?id=1&sessionId=$session"

# Both answers must be the same bytes, or the comparison means nothing.
cmp -s "$tmp/www/countries.gz" <(curl -sf -H 'Accept-Encoding: gzip' "$nginx_url") \
  || { echo "nginx does not serve the same gzip bytes" >&2; exit 1; }

echo "== wrk -t$threads -c$connections -d$duration, Accept-Encoding: gzip"
ours=$(wrk -t"$threads" -c"$connections" -d"$duration" -H 'Accept-Encoding: gzip' "$url" | requests_per_second)
theirs=$(wrk -t"$threads" -c"$connections" -d"$duration" -H 'Accept-Encoding: gzip' "$nginx_url" | requests_per_second)

# One store.getStoreItems call as the app sends it: AMF0 envelope, one AMF3 argument object.
amf3_string() { # text shorter than 64 bytes -> U29 length header + bytes, as printf escapes
  printf '\\x%02x%s' $(( ${#1} * 2 + 1 )) "$1"
}
printf "\x00\x03\x00\x00\x00\x01\x00\x13store.getStoreItems\x00\x02/1\xff\xff\xff\xff\x0a\x00\x00\x00\x01\x11\x0a\x0b\x01$(amf3_string sessionId)\x06$(amf3_string "$session")$(amf3_string userId)\x06$(amf3_string 1)\x01" >"$tmp/store.amf"
curl -sf -H 'Content-Type: application/x-amf' --data-binary @"$tmp/store.amf" -o "$tmp/store.answer" \
  "http://127.0.0.1:$server_port/gateway.php"
grep -aq VALID "$tmp/store.answer" || { echo "the gateway did not accept the store call" >&2; exit 1; }
cat >"$tmp/store.lua" <<EOF
local f = assert(io.open("$tmp/store.amf", "rb"))
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "application/x-amf"
EOF
amf=$(wrk -t"$threads" -c"$connections" -d"$duration" -s "$tmp/store.lua" "http://127.0.0.1:$server_port/gateway.php" | requests_per_second)

echo
printf 'GET /countries  tarvelo-server  %10.0f requests/s\n' "$ours"
printf 'GET /countries  nginx sendfile  %10.0f requests/s\n' "$theirs"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio tarvelo-server / nginx: %.0f%% (goal: at least 70%%)\n", 100 * a / b }'
printf 'POST /gateway.php store.getStoreItems  %10.0f calls/s\n' "$amf"
