# Shell helpers that the server benchmarks share; sourced, not run.

# A loopback port that nothing listens on at the moment of asking.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# The port of a tarvelo-server started with "--listen 127.0.0.1:0" whose standard output goes
# to FILE, once it has printed its "listening on" line (waiting up to 10 s); empty when it
# did not start.
listening_port() { # FILE
  for _ in $(seq 200); do grep -q '^listening on' "$1" 2>/dev/null && break; sleep 0.05; done
  sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$1"
}
