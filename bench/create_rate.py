#!/usr/bin/env python3
# Creates per second and their latency against a running tarvelo-server: CLIENTS clients,
# each on a keep-alive connection of its own, each waiting for its answer before the next
# call. KIND "sites" sends sites.createSite (country 1); "comments" sends
# siteComments.createUpdatedComment, spread over sites 1 to 100. Prints one line.
#
#   bench/create_rate.py PORT SESSION CLIENTS SECONDS sites|comments
#
# The session is user 1's (tarvelo-server add-account --db DATABASE --user 1).
import http.client
import os
import sys
import threading
import time

# The gateway calls are encoded as the server's own load test does.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'server'))
from amf_packets import amf3_text, packet  # noqa: E402



def main():
    port, session, clients, seconds, kind = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
    account = [('sessionId', amf3_text(session)), ('userId', amf3_text('1'))]
    site_call = packet('sites.createSite', account + [('site', amf3_text('Bench site')), ('country', b'\x04\x01')])

    def comment_call(site):
        return packet('siteComments.createUpdatedComment',
                      account + [('site', amf3_text(str(site))), ('comment', amf3_text('Bench comment'))])

    latencies = []
    lock = threading.Lock()
    calls = iter(range(1 << 62))
    stop = time.time() + seconds

    def client():
        connection = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
        mine = []
        while time.time() < stop:
            body = comment_call(1 + next(calls) % 100) if kind == 'comments' else site_call
            started = time.perf_counter()
            connection.request('POST', '/gateway.php', body, {'Content-Type': 'application/x-amf'})
            reply = connection.getresponse()
            answer = reply.read()
            mine.append(time.perf_counter() - started)
            if reply.status != 200 or b'VALID' not in answer:
                sys.exit(f'refused: {reply.status} {answer[:200]!r}')
        with lock:
            latencies.extend(mine)

    threads = [threading.Thread(target=client) for _ in range(clients)]
    began = time.time()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.time() - began
    latencies.sort()

    def percentile(q):
        return latencies[int(q * (len(latencies) - 1))] * 1000

    print(f'{kind}: {len(latencies) / elapsed:.0f}/s with {clients} clients; latency median {percentile(0.5):.2f} ms, '
          f'p90 {percentile(0.9):.2f} ms, p99 {percentile(0.99):.2f} ms')


if __name__ == '__main__':
    main()
