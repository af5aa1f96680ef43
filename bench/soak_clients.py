#!/usr/bin/env python3
"""Clients for bench/soak.sh that wrk cannot be: AMF bodies, a paced writer, connections
that are held idle or dribble their headers, and keep-alive connections that count whether
each one was ever answered."""
import socket
import statistics
import struct
import sys
import threading
import time


def amf_string(s):
    b = s.encode()
    return struct.pack('>H', len(b)) + b


def amf_call(method, members):
    # AMF0: one message whose body is a strict array holding one anonymous object.
    obj = b'\x03'
    for name, value in members:
        obj += amf_string(name) + b'\x02' + amf_string(value)
    obj += b'\x00\x00\x09'
    body = b'\x0a' + struct.pack('>I', 1) + obj
    return (struct.pack('>HHH', 0, 0, 1) + amf_string(method) + amf_string('/1')
            + struct.pack('>I', len(body)) + body)


def post(host, port, body, timeout=30):
    s = socket.create_connection((host, port), timeout=timeout)
    s.sendall(b'POST /gateway.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-amf\r\n'
              b'Connection: close\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
    data = b''
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    return data


def comment_body(session, n):
    return amf_call('siteComments.createUpdatedComment',
                    [('sessionId', session), ('userId', '1'), ('site', '1'),
                     ('author', 'Soak'), ('comment', 'Soak comment %d' % n), ('date', 'today')])


def cmd_bodies(session, outdir):
    open(outdir + '/store.amf', 'wb').write(amf_call('store.getStoreItems', [('sessionId', session), ('userId', '1')]))
    open(outdir + '/comment.amf', 'wb').write(comment_body(session, 0))


def cmd_writer(port, session, rate, duration):
    """Adds comments at `rate` a second for `duration` seconds; prints how many and their latency."""
    port, rate, duration = int(port), float(rate), float(duration)
    if rate <= 0:
        time.sleep(duration)
        print('writes 0')
        return
    start = time.time()
    latencies = []
    n = 0
    while time.time() - start < duration:
        due = start + n / rate
        if due > time.time():
            time.sleep(due - time.time())
        t = time.time()
        answer = post('127.0.0.1', port, comment_body(session, n))
        # "VALID" as an AMF0 or an AMF3 string ("INVALID_SESSION" must not pass).
        if b' 200 ' in answer[:20] and (b'\x02\x00\x05VALID' in answer or b'\x06\x0bVALID' in answer):
            latencies.append(time.time() - t)
        n += 1
    print('writes %d accepted %d median %.0fms max %.0fms' % (
        n, len(latencies), 1000 * statistics.median(latencies) if latencies else 0,
        1000 * max(latencies) if latencies else 0))


def fresh_latency(port, target, limit=10):
    t = time.time()
    try:
        s = socket.create_connection(('127.0.0.1', port), timeout=limit)
        s.sendall(b'GET ' + target.encode() + b' HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
        first = s.recv(16)
        s.close()
        return time.time() - t if first.startswith(b'HTTP/1.1 200') else None
    except OSError:
        return None


def cmd_held(port, target, count, seconds):
    """Holds `count` connections (half idle, half dribbling one header byte every 2 s) and
    measures a fresh client's latency meanwhile."""
    port, count, seconds = int(port), int(count), float(seconds)
    held = []
    stop = threading.Event()
    for i in range(count):
        try:
            s = socket.create_connection(('127.0.0.1', port), timeout=5)
        except OSError:
            continue
        held.append((s, i % 2 == 1))
        if i % 2:
            s.sendall(b'GET /countries?id=1 HTTP/1.1\r\n')

    def dribble():
        while not stop.wait(2):
            for s, slow in held:
                if slow:
                    try:
                        s.send(b'X')
                    except OSError:
                        pass
    threading.Thread(target=dribble, daemon=True).start()
    time.sleep(0.5)
    latencies = []
    failures = 0
    start = time.time()
    while time.time() - start < seconds:
        lat = fresh_latency(port, target)
        if lat is None:
            failures += 1
        else:
            latencies.append(lat)
        time.sleep(0.25)
    stop.set()
    late = sum(1 for lat in latencies if lat > 1.0) + failures
    print('held %d; fresh clients %d: median %.1fms max %.1fms, over 1 s or unanswered %d' % (
        len(held), len(latencies) + failures, 1000 * statistics.median(latencies) if latencies else -1,
        1000 * max(latencies) if latencies else -1, late))
    for s, _ in held:
        s.close()


def cmd_keepalive(port, target, conns, seconds):
    """`conns` keep-alive connections, each sending one request after another; prints how
    many connections never got an answer."""
    port, conns, seconds = int(port), int(conns), float(seconds)
    answered = [0] * conns
    request = b'GET ' + target.encode() + b' HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n'
    deadline = time.time() + seconds

    def run(i):
        try:
            s = socket.create_connection(('127.0.0.1', port), timeout=seconds)
            f = s.makefile('rb')
            while time.time() < deadline:
                s.sendall(request)
                length = 0
                line = f.readline()
                if not line:
                    return
                while True:
                    line = f.readline()
                    if line in (b'\r\n', b''):
                        break
                    if line.lower().startswith(b'content-length:'):
                        length = int(line.split(b':')[1])
                f.read(length)
                answered[i] += 1
        except OSError:
            pass
    threads = [threading.Thread(target=run, args=(i,)) for i in range(conns)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(seconds + 30)
    print('connections %d, never answered %d, answers %d' % (conns, sum(1 for a in answered if a == 0), sum(answered)))


if __name__ == '__main__':
    globals()['cmd_' + sys.argv[1]](*sys.argv[2:])
