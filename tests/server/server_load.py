#!/usr/bin/env python3
"""A short mixed load on tarvelo-server, then SIGTERM with connections open.

Starts SERVER on a fresh SQLite database with the sample data; for SECONDS, threads send
GET /countries (whole, gzip, since a tag), store reads, site and comment creates (some sent
twice with their client id) and malformed requests (broken framing, cut or mangled AMF
bodies, bad sessions, oversized headers, connections dropped mid-request). Then it holds
connections in every state (idle after an answer, half a request line, half a body, a
request in flight) and sends SIGTERM.

Fails (exit status 1) when a well-formed request is refused or unanswered, a malformed one
goes unanswered past its time limit, the server is gone before the signal, it does not exit
with status 0, or its error output holds a sanitizer report.

    tests/server/server_load.py SERVER [SECONDS]
"""
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid

from amf_packets import amf3_text, packet

LIMIT = 20  # seconds for any one answer; generous, the server may run under the sanitizers
REPORTS = (b'ERROR: AddressSanitizer', b'ERROR: LeakSanitizer', b'runtime error:', b'WARNING: AddressSanitizer')




def http_post(body, extra=b''):
    return (b'POST /gateway.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-amf\r\n' + extra
            + b'Content-Length: %d\r\n\r\n' % len(body) + body)


def http_get(target, extra=b''):
    return b'GET ' + target.encode() + b' HTTP/1.1\r\nHost: x\r\n' + extra + b'\r\n'


class Answers:
    """Reads whole HTTP answers off one socket, keeping what came after each for the next
    (pipelined answers may arrive in one read). Answers use Content-Length."""

    def __init__(self, sock):
        self.sock, self.data = sock, b''

    def more(self):
        chunk = self.sock.recv(65536)
        self.data += chunk
        return bool(chunk)

    def next(self):
        """(status, headers, body), or None when the connection ends first."""
        while b'\r\n\r\n' not in self.data:
            if not self.more():
                return None
        head, _, rest = self.data.partition(b'\r\n\r\n')
        lines = head.split(b'\r\n')
        status = int(lines[0].split()[1])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(b':')
            headers[name.strip().lower()] = value.strip()
        length = 0 if status == 304 else int(headers.get(b'content-length', b'0'))
        while len(rest) < length:
            if not self.more():
                return None
            rest = self.data.partition(b'\r\n\r\n')[2]
        self.data = rest[length:]
        return status, headers, rest[:length]


def read_answer(sock):
    return Answers(sock).next()


class Load:
    def __init__(self, port, session):
        self.port, self.session = port, session
        self.lock = threading.Lock()
        self.counts = {}
        self.failures = []
        self.rng_seed = 1

    def count(self, kind):
        with self.lock:
            self.counts[kind] = self.counts.get(kind, 0) + 1

    def fail(self, message):
        with self.lock:
            self.failures.append(message)

    def connect(self):
        return socket.create_connection(('127.0.0.1', self.port), timeout=LIMIT)

    def account(self, session=None):
        return [('sessionId', amf3_text(session or self.session)), ('userId', amf3_text('1'))]

    def site_call(self, client_id=None):
        members = self.account() + [('site', amf3_text('Load site')), ('country', b'\x04\x01'),
                                    ('observations', amf3_text('Two cranes'))]
        if client_id:
            members.append(('clientId', amf3_text(client_id)))
        return packet('sites.createSite', members)

    def comment_call(self, site, client_id=None):
        members = self.account() + [('site', amf3_text(str(site))), ('comment', amf3_text('Load comment'))]
        if client_id:
            members.append(('clientId', amf3_text(client_id)))
        return packet('siteComments.createUpdatedComment', members)

    # Well-formed requests on one keep-alive connection: each must be answered with 200
    # (304 for a tree not changed since the tag sent) and VALID for the gateway.
    def well_formed(self, stop, seed):
        rng = random.Random(seed)
        sock = reader = None
        etag = None
        while not stop.is_set():
            choice = rng.randrange(10)
            if choice < 4:
                extra = b'Accept-Encoding: gzip\r\n' if rng.random() < 0.5 else b''
                target = '/countries?id=1&sessionId=' + self.session
                if etag and rng.random() < 0.3:
                    target += '&since=' + urllib.parse.quote(etag.decode(), safe='')
                request, kind, gateway = http_get(target, extra), 'countries', False
            elif choice < 5:
                request = http_post(packet('store.getStoreItems', self.account()))
                kind, gateway = 'store', True
            elif choice < 8:
                client_id = str(uuid.UUID(int=rng.getrandbits(128), version=4))
                request = http_post(self.site_call(client_id if rng.random() < 0.5 else None))
                kind, gateway = 'site', True
                if rng.random() < 0.3:
                    request += http_post(self.site_call(client_id))  # sent again: answered as the first
            else:
                client_id = str(uuid.UUID(int=rng.getrandbits(128), version=4))
                request = http_post(self.comment_call(1 + rng.randrange(20), client_id))
                kind, gateway = 'comment', True
            answers = request.count(b' HTTP/1.1\r\n')
            try:
                if sock is None:
                    sock = self.connect()
                    reader = Answers(sock)
                sock.sendall(request)
                for _ in range(answers):
                    answer = reader.next()
                    if answer is None:
                        raise OSError('the connection ended before the answer')
                    status, headers, body = answer
                    if status not in (200, 304) or (gateway and b'VALID' not in body):
                        self.fail('%s: status %d, %r' % (kind, status, body[:120]))
                    if kind == 'countries' and b'etag' in headers:
                        etag = headers[b'etag']
                    self.count(kind)
                    if headers.get(b'connection', b'').lower() == b'close':
                        sock.close()
                        sock = None
                        break
            except OSError as e:
                self.fail('%s: %s' % (kind, e))
                if sock:
                    sock.close()
                sock = None
        if sock:
            sock.close()

    def malformed_requests(self, rng):
        valid = self.site_call()
        mangled = bytearray(valid)
        for _ in range(rng.randrange(1, 6)):
            mangled[rng.randrange(len(mangled))] = rng.randrange(256)
        return [
            ('garbage request line', b'\x00\x01\xffnot http\r\n\r\n'),
            ('no session', http_get('/countries?id=1')),
            ('a wrong session', http_get('/countries?id=1&sessionId=' + 'a' * 32)),
            ('a bad since tag', http_get('/countries?id=1&sessionId=%s&since=%%00zz' % self.session)),
            ('unknown path', http_get('/nothing/here')),
            ('a cut AMF body', http_post(valid[: rng.randrange(1, len(valid))])),
            ('mangled AMF', http_post(bytes(mangled))),
            ('random bytes as AMF', http_post(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 300))))),
            ('a wrong session on the gateway',
             http_post(packet('sites.createSite', self.account('b' * 32) + [('site', amf3_text('x')),
                                                                             ('country', b'\x04\x01')]))),
            ('a bad client id', http_post(self.site_call('not-a-uuid'))),
            ('an oversized header', http_get('/countries', b'X-Big: ' + b'y' * 100000 + b'\r\n')),
            ('a huge length', b'POST /gateway.php HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999\r\n\r\nab'),
            ('a bad chunk size', b'POST /gateway.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n'),
            ('two lengths', b'POST /gateway.php HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd'),
        ]

    # Malformed requests, each on a connection of its own: answered (any status) or closed
    # within the time limit; a few are cut off halfway instead.
    def malformed(self, stop, seed):
        rng = random.Random(seed)
        while not stop.is_set():
            for name, request in self.malformed_requests(rng):
                if stop.is_set():
                    break
                try:
                    with self.connect() as sock:
                        if rng.random() < 0.15:
                            sock.sendall(request[: rng.randrange(1, len(request))])
                            self.count('dropped')
                            continue
                        try:
                            sock.sendall(request)
                        except (BrokenPipeError, ConnectionResetError):
                            pass  # refused before it was all sent
                        try:
                            read_answer(sock)
                        except ConnectionResetError:
                            pass
                        self.count('malformed')
                except socket.timeout:
                    self.fail('%s: no answer or close within %d s' % (name, LIMIT))
                except OSError as e:
                    self.fail('%s: %s' % (name, e))


def held_connections(port, session, site_call):
    """Connections in every state a stop can meet; returns them open."""
    held = []
    for i in range(30):
        s = socket.create_connection(('127.0.0.1', port), timeout=LIMIT)
        kind = i % 5
        if kind == 1:  # idle after an answer, kept alive
            s.sendall(http_get('/countries?id=1&sessionId=' + session))
            read_answer(s)
        elif kind == 2:
            s.sendall(b'GET /countries?id=1 HTTP/1.1\r\nHost: x\r\nX-Half')
        elif kind == 3:
            whole = http_post(site_call)
            s.sendall(whole[: len(whole) - 10])
        elif kind == 4:  # a request in flight; its answer may or may not come
            s.sendall(http_get('/countries?id=1&sessionId=' + session, b'Accept-Encoding: gzip\r\n'))
        held.append(s)
    return held


def main():
    server = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as tmp:
        db = os.path.join(tmp, 'load.db')
        made = subprocess.run([server, 'add-account', '--db', db, '--user', '1'], capture_output=True, timeout=60)
        errors = made.stderr
        if made.returncode != 0:
            sys.exit('add-account failed (%d): %s' % (made.returncode, made.stderr.decode(errors='replace')))
        session = made.stdout.decode().strip()
        log = open(os.path.join(tmp, 'server.err'), 'w+b')
        p = subprocess.Popen([server, 'serve', '--db', db, '--listen', '127.0.0.1:0', '--sample-data', '--threads', '2'],
                             stdout=subprocess.PIPE, stderr=log)
        failures = []
        try:
            line = p.stdout.readline().decode()
            if not line.startswith('listening on 127.0.0.1:'):
                raise RuntimeError('the server did not start: %r' % line)
            port = int(line.strip().rsplit(':', 1)[1])
            load = Load(port, session)
            stop = threading.Event()
            threads = [threading.Thread(target=load.well_formed, args=(stop, i)) for i in range(4)]
            threads += [threading.Thread(target=load.malformed, args=(stop, 100 + i)) for i in range(2)]
            for t in threads:
                t.start()
            time.sleep(seconds)  # the load's length, not a wait for anything
            stop.set()
            for t in threads:
                t.join(LIMIT * 3)
            failures += load.failures
            if p.poll() is not None:
                failures.append('the server was gone before SIGTERM (status %s)' % p.returncode)
            held = held_connections(port, session, load.site_call()) if p.poll() is None else []
            p.send_signal(signal.SIGTERM)
            try:
                status = p.wait(60)
            except subprocess.TimeoutExpired:
                p.kill()
                status = p.wait()
                failures.append('no exit within 60 s of SIGTERM')
            for s in held:
                s.close()
            if status != 0:
                failures.append('exit status %d after SIGTERM' % status)
            counts = ' '.join('%s=%d' % kv for kv in sorted(load.counts.items()))
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        log.seek(0)
        errors += log.read()
    reports = [line for line in errors.splitlines() if any(r in line for r in REPORTS)]
    if reports:
        failures.append('sanitizer reports:\n' + errors.decode(errors='replace')[-20000:])
    print('server load: %s; %d held at SIGTERM; exit %d' % (counts, 30, status))
    for f in failures[:40]:
        print('FAIL: ' + f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
