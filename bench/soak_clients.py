#!/usr/bin/env python3
"""Clients for bench/soak.sh that wrk cannot be: AMF bodies, a paced writer, connections
that are held idle or dribble their headers, keep-alive connections that count whether
each one was ever answered, and rounds of stopping a server that holds many connections."""
import math
import resource
import selectors
import signal
import socket
import statistics
import struct
import subprocess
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
    """The whole answer to one POST, which must come within `timeout` seconds (else
    socket.timeout, an OSError)."""
    deadline = time.time() + timeout
    data = b''
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(b'POST /gateway.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-amf\r\n'
                  b'Connection: close\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
        while True:
            left = deadline - time.time()
            if left <= 0:
                raise socket.timeout('no whole answer within %g s' % timeout)
            s.settimeout(left)
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk


def comment_body(session, n):
    return amf_call('siteComments.createUpdatedComment',
                    [('sessionId', session), ('userId', '1'), ('site', '1'),
                     ('author', 'Soak'), ('comment', 'Soak comment %d' % n), ('date', 'today')])


def cmd_bodies(session, outdir):
    open(outdir + '/store.amf', 'wb').write(amf_call('store.getStoreItems', [('sessionId', session), ('userId', '1')]))
    open(outdir + '/comment.amf', 'wb').write(comment_body(session, 0))


def percentile(values, fraction):
    """The value below which `fraction` of `values` lie (nearest rank); None when empty."""
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(fraction * len(ordered)) - 1))]


def ms(seconds, digits=0):
    return '-' if seconds is None else '%.*f' % (digits, 1000 * seconds)


def accepted(answer):
    # "VALID" as an AMF0 or an AMF3 string ("INVALID_SESSION" must not pass).
    return b' 200 ' in answer[:20] and (b'\x02\x00\x05VALID' in answer or b'\x06\x0bVALID' in answer)


def cmd_writer(port, session, rate, duration, limit=10):
    """Sends a new comment every 1/`rate` seconds for `duration` seconds, each on its own
    connection and thread, so a slow answer does not delay the next create; every create
    has `limit` seconds. Prints one line of `key=value` fields: the target rate, the rate of
    accepted creates actually reached over the run, how many were sent, accepted, refused
    or never answered, and the answers' median and maximum time."""
    port, rate, duration, limit = int(port), float(rate), float(duration), float(limit)
    if rate <= 0:
        time.sleep(duration)
        print('target=0 reached=0.00 sent=0 accepted=0 refused=0 unanswered=0 p50=- max=-')
        return
    lock = threading.Lock()
    latencies = []
    refused = [0]
    unanswered = [0]

    def create(n):
        t = time.time()
        try:
            answer = post('127.0.0.1', port, comment_body(session, n), timeout=limit)
        except OSError:
            with lock:
                unanswered[0] += 1
            return
        with lock:
            if accepted(answer):
                latencies.append(time.time() - t)
            elif answer:
                refused[0] += 1
            else:
                unanswered[0] += 1

    start = time.time()
    threads = []
    n = 0
    while True:
        due = start + n / rate
        if due >= start + duration:
            break
        if due > time.time():
            time.sleep(due - time.time())
        thread = threading.Thread(target=create, args=(n,), daemon=True)
        thread.start()
        threads.append(thread)
        n += 1
    # A create still unanswered when its time limit is up counts as unanswered.
    for thread in threads:
        thread.join(max(0.0, limit + 1 - (time.time() - start - duration)))
    with lock:
        done = len(latencies) + refused[0] + unanswered[0]
        print('target=%g reached=%.2f sent=%d accepted=%d refused=%d unanswered=%d p50=%s max=%s' % (
            rate, len(latencies) / duration, n, len(latencies), refused[0], unanswered[0] + (n - done),
            ms(statistics.median(latencies) if latencies else None), ms(max(latencies) if latencies else None)))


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


class HeldConnections:
    """`count` connections held open on one thread: half idle, half sending their request
    one header byte every `pace` seconds. The server closes idle ones after its keep-alive
    wait and dribbling ones at its request deadline; each one closed is opened again at once,
    as a client set on tying the server up would, so `count` stay held throughout."""

    def __init__(self, port, count, pace=2.0):
        self.port, self.count, self.pace = port, count, pace
        self.selector = selectors.DefaultSelector()
        self.lock = threading.Lock()
        self.open = 0
        self.reopened = 0
        self.stop = threading.Event()
        self.slots = [None] * count
        for i in range(count):
            self.connect(i)
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def connect(self, i):
        try:
            s = socket.create_connection(('127.0.0.1', self.port), timeout=2)
            if i % 2:
                s.sendall(b'GET /countries?id=1 HTTP/1.1\r\n')
            s.setblocking(False)
        except OSError:
            return False
        self.slots[i] = s
        self.selector.register(s, selectors.EVENT_READ, i)
        with self.lock:
            self.open += 1
        return True

    def drop(self, i):
        s = self.slots[i]
        if s is None:
            return
        self.selector.unregister(s)
        s.close()
        self.slots[i] = None
        with self.lock:
            self.open -= 1

    def open_now(self):
        with self.lock:
            return self.open

    def run(self):
        next_byte = time.time() + self.pace
        while not self.stop.is_set():
            for key, _ in self.selector.select(timeout=max(0.0, min(0.05, next_byte - time.time()))):
                i = key.data
                try:
                    data = self.slots[i].recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b''
                if not data:  # closed by the server (or an answer's end): open another
                    self.drop(i)
                    if self.connect(i):
                        self.reopened += 1
            for i in range(self.count):
                if self.slots[i] is None and not self.stop.is_set() and self.connect(i):
                    self.reopened += 1
            if time.time() >= next_byte:
                next_byte += self.pace
                for i in range(1, self.count, 2):
                    if self.slots[i] is not None:
                        try:
                            self.slots[i].send(b'X')
                        except OSError:
                            self.drop(i)

    def close(self):
        self.stop.set()
        self.thread.join()
        for i in range(self.count):
            self.drop(i)


def cmd_held(port, target, count, seconds):
    """Holds `count` connections (half idle, half dribbling one header byte every 2 s) for
    the whole run and times a fresh client every 0.25 s meanwhile. Prints each sample (the
    held connections open as it started, its time to the answer's first byte or "none"),
    then one summary line of `key=value` fields."""
    port, count, seconds = int(port), int(count), float(seconds)
    held = HeldConnections(port, count)
    time.sleep(0.5)
    samples = []
    start = time.time()
    while time.time() - start < seconds:
        at = time.time() - start
        samples.append((at, held.open_now(), fresh_latency(port, target)))
        time.sleep(0.25)
    held.close()
    row = []
    for at, open_, lat in samples:
        row.append('%5.1fs %3d %7s' % (at, open_, 'none' if lat is None else '%.1fms' % (1000 * lat)))
        if len(row) == 5:
            print('    ' + ' | '.join(row))
            row = []
    if row:
        print('    ' + ' | '.join(row))
    latencies = [lat for _, _, lat in samples if lat is not None]
    opens = [open_ for _, open_, _ in samples]
    print('held=%d open_min=%d open_max=%d reopened=%d fresh=%d p50=%s p99=%s max=%s over1s=%d unanswered=%d' % (
        count, min(opens), max(opens), held.reopened, len(samples),
        ms(percentile(latencies, 0.5), 1), ms(percentile(latencies, 0.99), 1),
        ms(max(latencies) if latencies else None, 1),
        sum(1 for lat in latencies if lat > 1.0), len(samples) - len(latencies)))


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



def rss_mb(pid):
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1]) // 1024
    except OSError:
        pass
    return None


def cmd_burst(port, target, count, rounds, pid, settle=5):
    """`rounds` bursts of `count` connections, each sending one request for `target` (gzip)
    and reading none of its answer, held for 2 s and then closed; prints a line per round
    with the server's RSS before it, its peak while held and `settle` seconds after the
    last was closed (the server gives freed memory back once a load is over)."""
    port, count, rounds, pid, settle = int(port), int(count), int(rounds), int(pid), float(settle)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < count + 64:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 1024), hard))
    request = b'GET ' + target.encode() + b' HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n'
    for r in range(rounds):
        before = rss_mb(pid)
        held = []
        for _ in range(count):
            try:
                s = socket.create_connection(('127.0.0.1', port), timeout=10)
                s.sendall(request)
                held.append(s)
            except OSError:
                break
        peak = rss_mb(pid)
        until = time.time() + 2
        while time.time() < until:
            peak = max(peak, rss_mb(pid) or 0)
            time.sleep(0.1)
        for s in held:
            s.close()
        time.sleep(settle)
        print('round=%d held=%d rss_before=%s rss_peak=%s rss_after=%s' % (r + 1, len(held), before, peak, rss_mb(pid)))
        sys.stdout.flush()


def cmd_stoprounds(server, db, count, rounds, target):
    """Starts `server` on `db` `rounds` times; each time opens `count` connections (half
    idle, half with part of their headers sent), waits until a fresh request on the last
    one is answered (connections are accepted in order, so the server then holds them
    all), sends SIGTERM and waits for the exit. Prints a line per round (exit status,
    time from the signal to the exit, RSS before the connections and with them held),
    then one summary line of `key=value` fields."""
    count, rounds = int(count), int(rounds)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < count + 64:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 1024), hard))
    statuses, exits, before, during = [], [], [], []
    for r in range(rounds):
        p = subprocess.Popen([server, 'serve', '--db', db, '--listen', '127.0.0.1:0'],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = p.stdout.readline().decode()
        if not line.startswith('listening on 127.0.0.1:'):
            p.kill()
            p.wait()
            print('round %d: the server did not start' % r)
            statuses.append(None)
            continue
        port = int(line.strip().rsplit(':', 1)[1])
        # The first answer waits for the tree's first read: measured from there on.
        fresh_latency(port, target, limit=120)
        before.append(rss_mb(p.pid))
        held = []
        for i in range(count):
            s = socket.create_connection(('127.0.0.1', port), timeout=10)
            if i % 2:
                s.sendall(b'GET /countries?id=1 HTTP/1.1\r\nHost: x\r\nX-Slow')
            held.append(s)
        answered = fresh_latency(port, target) is not None
        during.append(rss_mb(p.pid))
        t = time.time()
        p.send_signal(signal.SIGTERM)
        try:
            status = p.wait(30)
        except subprocess.TimeoutExpired:
            p.kill()
            status = 'no exit within 30 s'
            p.wait()
        exits.append(time.time() - t)
        for s in held:
            s.close()
        statuses.append(status)
        # A negative status is the signal that ended the process: -11 SIGSEGV, -6 SIGABRT.
        print('    round %2d: exit %s after %.0f ms; fresh request %s; RSS %s MB, %s MB with %d held' % (
            r + 1, status, 1000 * exits[-1], 'answered' if answered else 'NOT answered',
            before[-1], during[-1], count))
    clean = sum(1 for s in statuses if s == 0)
    print('rounds=%d clean=%d failed=%d exit_max=%s rss_before=%s rss_held=%s' % (
        rounds, clean, rounds - clean, ms(max(exits) if exits else None),
        max([b for b in before if b is not None], default='-'), max([d for d in during if d is not None], default='-')))

if __name__ == '__main__':
    globals()['cmd_' + sys.argv[1]](*sys.argv[2:])
