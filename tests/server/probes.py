#!/usr/bin/env python3
"""The real lilyfling-scores program probed as an attacker would, on loopback.

slow     64 connections trickling one header line every 4 s, and 1,000 idle
         connections from many loopback addresses: a GET from another
         address answers within 1 s all along, and the tricklers are cut off
         at the request deadline; SIGTERM during a trickle ends the server
         within 1 s
flood    a request with 1,000,000 small headers (three times) gets 431 and
         the server's resident memory grows by less than 10 MB; ten GETs
         pipelined in one write get ten answers in order; the smaller faults
         (lengths, Connection headers, numbers with a leading zero, names
         with nothing visible) and the Host check
forgery  30 wrong checks from one address, GET and POST alike, get 429
         before the 30th, in the log the first of each status and a count of
         the rest, never the check values; unranked
         registrations are limited the same way; an unranked then a ranked
         registration of one game are both kept; a registered game says so
         at once; the rank after saving at 1,000,000 rows, in a table made
         by an earlier version of the server
pair     (under with_postgres.sh) two servers on one PostgreSQL database take
         the same game at once, and it is stored once; a second server
         started while a reader holds the table for 15 s leaves the first
         answering within 1 s; SIGTERM while the table is locked ends the
         server within 1 s
fair     1,000 connections that are never idle (each finishes a request every
         8 s and pipelines the next) from 63, 100 and 250 loopback addresses:
         a client at another address is answered within 2 s for 95 % of its
         tries; each change of pressure is one log line
fair64   the same from 63, 100 and 250 addresses of one IPv6 /64, in network
         namespaces made for it (veth), the honest client in another /64;
         then one address of the /64 sending a wrong check a second for
         60 s costs the other addresses of its /64 none of their
         registrations
strict   the parsing cases (Content-Length with Transfer-Encoding, a blank
         before a colon, a NUL or a bare CR in a header, an unknown coding)
         each get one answer with the server's security headers, and the
         connection closed
log      standard error a pipe nobody reads: the table still answers within
         1 s and SIGTERM ends the server within 1 s; a refusal flood from one
         client writes a few KB of log a second at most; at rest the server
         does not wake
proofs   1,000 proofs (recorded games, each made unique) sent from 10
         addresses at once: the server and its replays stay within a bounded
         memory, each address gets its share of the queue and 429 past it,
         and an honest player at another address has its proof taken, its
         name form answered within 2 s and its game proved soon after; the
         largest proof (256 KB) is taken and one byte more refused; prints
         the CPU a minute of game costs to replay, the deepest queue and the
         time from name to proved

Every wait polls against a deadline; every loop is bounded.

Usage: probes.py <scenario> --server PATH --check-print PATH [--keep]
"""
import gzip
import hashlib
import os
import re
import resource
import select
import selectors
import signal
import socket
import http.client
import sqlite3
import sys
import threading
import time
import subprocess
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scores  # noqa: E402
from scores import game_fields, register, request  # noqa: E402
from e2e import Failure, check, poll  # noqa: E402

REGISTRATION = "/pages/scores/setscore.cfm"
PER_ADDRESS = 16


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


def connect(port, source="127.0.0.1"):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def exchange(port, data, source="127.0.0.1", timeout=10, answers=1):
    """Sends `data` while reading; returns what came back once `answers`
    responses are whole, the server closes, or `timeout` passes."""
    s = connect(port, source)
    s.setblocking(False)
    sent, answer = 0, b""
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            writing = [s] if sent < len(data) else []
            readable, writable, _ = select.select([s], writing, [], 0.1)
            if readable:
                try:
                    chunk = s.recv(65536)
                except ConnectionResetError:
                    break
                if not chunk:
                    break
                answer += chunk
                if len(responses(answer)) >= answers:
                    break
            elif writable:
                try:
                    sent += s.send(data[sent:sent + 65536])
                except (BrokenPipeError, ConnectionResetError):
                    sent = len(data)
    finally:
        s.close()
    return answer


def responses(data):
    """The whole responses in `data`: (status, head, body) each."""
    out = []
    while True:
        end = data.find(b"\r\n\r\n")
        if end < 0:
            return out
        head = data[:end].decode("latin-1")
        match = re.search(r"(?im)^content-length:\s*(\d+)", head)
        length = int(match.group(1)) if match else 0
        if len(data) < end + 4 + length:
            return out
        out.append((int(head.split(" ", 2)[1]), head, data[end + 4:end + 4 + length]))
        data = data[end + 4 + length:]


def timed_get(port, source, host=None, timeout=10):
    start = time.monotonic()
    status, body = request(port, "GET", "/", timeout=timeout, source=source)
    return status, time.monotonic() - start


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1))


def host_line(port):
    return f"Host: 127.0.0.1:{port}\r\n".encode()


# ------------------------------------------------------------------ slow

class Tricklers:
    """Connections that each send a request line, then one header line every
    `every` seconds; records when the server closed each."""

    def __init__(self, port, count, every=4.0, source="127.0.0.1"):
        self.port, self.every = port, every
        self.sockets, self.opened, self.closed = [], {}, {}
        for _ in range(count):
            s = connect(port, source)
            s.setblocking(False)
            self.sockets.append(s)
            self.opened[s] = time.monotonic()
            self.send(s, b"GET / HTTP/1.1\r\n" + host_line(port))
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def send(self, s, data):
        try:
            s.send(data)
        except OSError:
            self.closed.setdefault(s, time.monotonic())

    def run(self):
        line, next_line = 0, time.monotonic() + self.every
        while not self.stop.is_set():
            open_ = [s for s in self.sockets if s not in self.closed]
            if not open_:
                return
            readable, _, _ = select.select(open_, [], [], 0.05)
            for s in readable:
                try:
                    data = s.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    self.closed.setdefault(s, time.monotonic())
            if time.monotonic() >= next_line:
                line += 1
                next_line += self.every
                for s in open_:
                    self.send(s, f"X-Slow-{line}: y\r\n".encode())

    def close(self):
        self.stop.set()
        self.thread.join(timeout=30)
        for s in self.sockets:
            s.close()


def closed_by_server(s, wait=2.0):
    readable, _, _ = select.select([s], [], [], wait)
    if not readable:
        return False
    try:
        return s.recv(1) == b""
    except OSError:
        return True


def gets_answer_quickly(port, source, seconds, label):
    """GETs from `source` for `seconds`; each must answer within 1 s."""
    worst, count = 0.0, 0
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        status, elapsed = timed_get(port, source)
        check(status == 200, f"{label}: GET / gave {status}")
        check(elapsed < 1.0, f"{label}: a GET from {source} took {elapsed:.2f} s")
        worst, count = max(worst, elapsed), count + 1
        time.sleep(0.25)
    print(f"{label}: {count} GETs from {source}, the slowest {worst * 1000:.0f} ms")


def scenario_slow(session):
    raise_file_limit()
    server = session.start_server(session.path("scores.sqlite"))
    port = server.port

    tricklers = Tricklers(port, 64)
    try:
        # Past 16 from one address the server refuses at once.
        poll("the connections past 16 to be refused", lambda: len(tricklers.closed) >= 64 - PER_ADDRESS, 10)
        gets_answer_quickly(port, "127.0.0.2", 13, "64 trickling connections")
        kept = [s for s in tricklers.sockets if tricklers.closed.get(s, 0) - tricklers.opened[s] > 1]
        check(len(kept) <= PER_ADDRESS, f"{len(kept)} trickling connections were kept from one address")
        poll("every trickling connection to be cut off", lambda: len(tricklers.closed) == 64, 10)
        longest = max(tricklers.closed[s] - tricklers.opened[s] for s in tricklers.sockets)
        check(longest < 12, f"a trickling connection was held for {longest:.1f} s")
        print(f"64 trickling connections: {len(kept)} kept, cut off after {longest:.1f} s at most")
    finally:
        tricklers.close()

    idle = []
    try:
        for i in range(1000):
            idle.append(connect(port, f"127.0.1.{1 + i // PER_ADDRESS}"))
        # A connect returns once the kernel has queued it; on a busy machine
        # the server takes the last of them in a little later, and only then
        # is it full.
        poll("the server to take in the 1,000 connections",
             lambda: len(os.listdir(f"/proc/{server.pid}/fd")) >= 1000, 10)
        opened_last = time.monotonic()
        status, elapsed = timed_get(port, "127.0.0.2")
        check(status == 200 and elapsed < 1.0, f"beside 1,000 idle connections: {status} after {elapsed:.2f} s")
        # The server holds 1000 at most: the GET made room by closing the
        # oldest idle connection, not the newest (which is not yet 5 s idle
        # unless opening them all took that long).
        check(closed_by_server(idle[0]), "the oldest idle connection was not closed to make room")
        if time.monotonic() - opened_last < 4:
            check(not closed_by_server(idle[-1], 0), "the newest idle connection was closed")
        gets_answer_quickly(port, "127.0.0.2", 3, "1,000 idle connections")
    finally:
        for s in idle:
            s.close()

    # SIGTERM while a client trickles: the server ends within 1 s.
    tricklers = Tricklers(port, 8, every=0.5, source="127.0.0.3")
    try:
        time.sleep(1.2)
        start = time.monotonic()
        server.send_signal(signal.SIGTERM)
        poll("the server to end after SIGTERM", lambda: server.poll() is not None, 10, 0.01)
        elapsed = time.monotonic() - start
        check(server.returncode == 0, f"the server ended with {server.returncode} after SIGTERM")
        check(elapsed < 1.0, f"the server took {elapsed:.2f} s to end after SIGTERM")
        print(f"SIGTERM during a trickle: ended after {elapsed * 1000:.0f} ms")
    finally:
        tricklers.close()


# ----------------------------------------------------------------- flood

def scenario_flood(session):
    server = session.start_server(session.path("scores.sqlite"))
    port = server.port
    host = host_line(port)

    status, _ = request(port, "GET", "/")
    before = resident_kb(server.pid)
    flood = b"GET / HTTP/1.1\r\n" + host + b"a: b\r\n" * 1000000 + b"\r\n"
    for attempt in range(3):
        answer = responses(exchange(port, flood, timeout=30))
        check(answer and answer[0][0] == 431, f"header flood {attempt + 1}: {answer[:1]}")
    grown = resident_kb(server.pid) - before
    check(grown < 10 * 1024, f"three header floods grew the server by {grown} kB")
    # The first whole, the repeats from the same client summed up when the
    # window ends.
    floods = poll("the floods in the log",
                  lambda: session.read("server.err").count("refused 127.0.0.1 431: the request's head") == 1 and
                  "2 more like this from 127.0.0.1 in 10 s (library 431)" in session.read("server.err"), 20)
    check(floods, "the floods were not logged")
    print(f"3 x 1,000,000 headers: 431 each, the server grew by {grown} kB")

    # The limits of a head: 100 lines and 8 KB.
    for lines, size, expected in [(98, 10, 200), (101, 10, 431), (7, 1100, 200), (8, 1100, 431)]:
        head = b"GET / HTTP/1.1\r\n" + host + b"".join(b"X-%d: %s\r\n" % (i, b"v" * size) for i in range(lines))
        answer = responses(exchange(port, head + b"\r\n"))
        check(answer and answer[0][0] == expected, f"{lines} header lines of {size} bytes: {answer[:1]}")

    # Ten GETs in one write get ten answers, in order.
    targets = ["/", "/nothing"] * 5
    pipelined = b"".join(b"GET %s HTTP/1.1\r\n%s\r\n" % (t.encode(), host) for t in targets)
    answer = responses(exchange(port, pipelined, answers=10))
    check([a[0] for a in answer] == [200, 404] * 5, f"pipelined: {[a[0] for a in answer]}")

    # The smaller faults.
    fields = urllib.parse.urlencode(game_fields(session, 1200, 3, 77) + [("name", "Ann")]).encode()
    post = b"POST " + REGISTRATION.encode() + b" HTTP/1.1\r\n" + host + b"Content-Type: application/x-www-form-urlencoded\r\n"
    for label, data, expected in [
        ("Content-Length: +10", post + b"Content-Length: +10\r\n\r\n" + fields[:10], 400),
        ("Content-Length: 0x10", post + b"Content-Length: 0x10\r\n\r\n" + fields[:16], 400),
        ("two lengths", post + b"Content-Length: 10\r\nContent-Length: 10\r\n\r\n" + fields[:10], 400),
        ("no length", post + b"\r\n", 411),
        ("too long a body", post + b"Content-Length: 5000\r\n\r\n", 413),
        ("a method not allowed", b"DELETE / HTTP/1.1\r\n" + host + b"\r\n", 405),
    ]:
        start = time.monotonic()
        answer = responses(exchange(port, data))
        elapsed = time.monotonic() - start
        check(answer and answer[0][0] == expected, f"{label}: {answer[:1]}")
        connection_headers = re.findall(r"(?im)^connection:", answer[0][1])
        check(len(connection_headers) <= 1, f"{label}: {len(connection_headers)} Connection headers")
        check(elapsed < 3, f"{label}: the answer took {elapsed:.1f} s")
    # A method with a terminal's escape in it goes into the log without it.
    answer = responses(exchange(port, b"PUT\x1b[2J / HTTP/1.1\r\n" + host + b"\r\n"))
    check(answer and answer[0][0] in (400, 405), f"a method with an escape: {answer[:1]}")
    check("\x1b" not in session.read("server.err"), "the log holds a client's terminal escape")
    for label, value in [("score", "012345"), ("round", "03"), ("key1", "+77"), ("score", "-5")]:
        query = [(k, value if k == label else v) for k, v in game_fields(session, 12345, 3, 77)]
        status, page = request(port, "GET", REGISTRATION + "?" + urllib.parse.urlencode(query))
        check(status == 400, f"{label}={value}: {status}")
    for name in ["\u061cAnn", "\u00a0\u00a0", "\u3164", "\u2800\u2800", "\u0301\u0302", " \u200a\u3000 "]:
        fields = urllib.parse.urlencode(game_fields(session, 1200, 3, 78) + [("name", name)])
        status, page = request(port, "POST", REGISTRATION, fields)
        check(status == 400, f"the name {name.encode('unicode_escape')}: {status}")
    status, page = register(port, game_fields(session, 1200, 3, 78), "Ann\u0301")
    check(status == 200, f"a name with a mark on a letter: {status}")

    # The Host check: this server's own names only.
    for value, expected in [(f"127.0.0.1:{port}", 200), (f"localhost:{port}", 200), (f"[::1]:{port}", 200),
                            (f"LOCALHOST:{port}", 200), (f"evil.example:{port}", 421), ("127.0.0.1", 421),
                            (f"127.0.0.1:{port + 1}", 421), (f"127.0.0.1:0{port}", 421),
                            (f"scores.example.org:{port}", 421)]:
        answer = responses(exchange(port, f"GET / HTTP/1.1\r\nHost: {value}\r\n\r\n".encode()))
        check(answer and answer[0][0] == expected, f"Host {value}: {answer[:1]}")
    answer = responses(exchange(port, b"GET / HTTP/1.0\r\n\r\n"))
    check(answer and answer[0][0] == 400, f"no Host: {answer[:1]}")
    named = session.start_server(session.path("named.sqlite"), "named", ["--public-name", "Scores.Example.org"])
    for value, expected in [("scores.example.org", 200), ("scores.example.org:443", 200),
                            (f"127.0.0.1:{named.port}", 200), ("other.example.org", 421)]:
        answer = responses(exchange(named.port, f"GET / HTTP/1.1\r\nHost: {value}\r\n\r\n".encode()))
        check(answer and answer[0][0] == expected, f"--public-name, Host {value}: {answer[:1]}")
    print("limits of the head, pipelining, the smaller faults and the Host check hold")


# --------------------------------------------------------------- forgery

def scenario_forgery(session):
    server = session.start_server(session.path("scores.sqlite"))
    port = server.port

    # The forger: 30 guesses of key2 for one game, by GET and by POST in turn.
    real = dict(game_fields(session, 999999, 9, 4242))
    guesses = [str(100000 + 7919 * i) for i in range(30)]
    guesses = [g for g in guesses if g != real["key2"]][:30]
    statuses = []
    for i, key2 in enumerate(guesses):
        fields = [(k, key2 if k == "key2" else v) for k, v in real.items()]
        if i % 2 == 0:
            status, page = request(port, "GET", REGISTRATION + "?" + urllib.parse.urlencode(fields),
                                   source="127.0.0.5")
        else:
            status, page = register(port, fields, "Forger", source="127.0.0.5")
        statuses.append(status)
    check(429 in statuses and statuses.index(429) < 29, f"no 429 before the 30th wrong check: {statuses}")
    check(statuses[:10] == [403] * 10 and set(statuses[10:]) == {429}, f"the wrong checks got {statuses}")
    answer = responses(exchange(port, f"GET {REGISTRATION}?{urllib.parse.urlencode(real)} HTTP/1.1\r\n"
                                      f"Host: 127.0.0.1:{port}\r\n\r\n".encode(), source="127.0.0.5"))
    check(answer and answer[0][0] == 429, f"the real check values while blocked: {answer[:1]}")
    retry = re.search(r"(?im)^retry-after:\s*(\d+)\s*$", answer[0][1])
    check(retry and 1 <= int(retry.group(1)) <= 60, f"429 without a sound Retry-After: {answer[0][1]}")
    status, page = register(port, list(real.items()), "Honest", source="127.0.0.6")
    check(status == 200 and "Score registered" in page, f"another address was refused: {status}")
    status, page = request(port, "GET", "/", source="127.0.0.5")
    check(status == 200, f"the table was refused to the forger's address: {status}")
    # One line for the first of each status, the others summed up when the
    # window ends.
    poll("the summaries of the refusals", lambda: "(429)" in session.read("server.err"), 20)
    log = session.read("server.err")
    check(len(re.findall(r"refused 127\.0\.0\.5 403: ", log)) == 1 and
          "... 9 more like this from 127.0.0.5 in 10 s (403)" in log, "the wrong checks are not in the log:\n" + log)
    check(len(re.findall(r"refused 127\.0\.0\.5 429: ", log)) == 1 and
          "... 20 more like this from 127.0.0.5 in 10 s (429)" in log, "the 429s are not in the log:\n" + log)
    for key2 in guesses + [real["key2"], real["roundkey"]]:
        check(key2 not in log, f"the log holds the check value {key2}")
    print(f"30 wrong checks: {statuses.count(403)} x 403, then 429; the log has the first of each and a count")

    # Unranked games: ten a minute from one address.
    statuses = []
    for i in range(12):
        status, page = register(port, game_fields(session, 100 + i, 1, 5000 + i, ranked=False), "Helper",
                                source="127.0.0.7")
        statuses.append(status)
    check(statuses == [200] * 10 + [429] * 2, f"unranked registrations from one address: {statuses}")

    # An unranked then a ranked registration of one game: both kept.
    status, page = register(port, game_fields(session, 3300, 4, 6001, ranked=False), "Santa", source="127.0.0.8")
    check(status == 200 and "not ranked" in page, f"the unranked registration: {status}")
    status, page = register(port, game_fields(session, 3300, 4, 6001), "Real", source="127.0.0.8")
    check(status == 200 and "Score registered" in page, f"the ranked registration after the unranked: {status}")
    with sqlite3.connect(session.path("scores.sqlite")) as db:
        rows = db.execute("SELECT name, ranked FROM scores WHERE stamp = 6001 ORDER BY ranked").fetchall()
    check(rows == [("Santa", 0), ("Real", 1)], f"the rows of the game: {rows}")

    # A registered game says so at once, with its place.
    query = urllib.parse.urlencode(game_fields(session, 3300, 4, 6001))
    status, page = request(port, "GET", REGISTRATION + "?" + query)
    # (Honest's 999999 above is first.)
    check(status == 200 and "Already registered" in page and "number 2 among the scores not proved." in page and
          "<form" not in page,
          f"the page of a registered game: {status}\n{page[-600:]}")
    print("unranked games limited; an unranked and a ranked registration of one game both kept")

    # The rank at 1,000,000 rows, in a table made by the earlier server (one
    # row per stamp and score) with an unranked row in the way of a game.
    big = session.path("big.sqlite")
    with sqlite3.connect(big) as db:
        db.executescript("""
            CREATE TABLE scores (id INTEGER PRIMARY KEY, stamp INTEGER NOT NULL, score INTEGER NOT NULL,
              round INTEGER NOT NULL, name TEXT NOT NULL, ranked INTEGER NOT NULL, created INTEGER NOT NULL,
              UNIQUE (stamp, score));
            CREATE INDEX IF NOT EXISTS scores_ranking ON scores (score DESC, created, id) WHERE ranked = 1;""")
        db.executemany("INSERT INTO scores (stamp, score, round, name, ranked, created) VALUES (?, ?, 3, 'Row', 1, 0)",
                       ((1 + i % 999999, 1000 + i) for i in range(1000000)))
        db.execute("INSERT INTO scores (stamp, score, round, name, ranked, created) VALUES (777, 25, 1, 'Santa', 0, 0)")
    server = session.start_server(big, "big")
    times = []
    for i in range(5):
        start = time.monotonic()
        status, page = register(server.port, game_fields(session, 25 + i, 1, 777 + i), "Low", source="127.0.0.9")
        times.append(time.monotonic() - start)
        check(status == 200 and "below number 1000 among the scores not proved" in page,
              f"a low score at 1,000,000 rows: {status}")
    # The page of a registered game counts its place without writing.
    reads = []
    for i in range(20):
        query = urllib.parse.urlencode(game_fields(session, 25 + i % 5, 1, 777 + i % 5))
        start = time.monotonic()
        status, page = request(server.port, "GET", REGISTRATION + "?" + query)
        reads.append(time.monotonic() - start)
        check(status == 200 and "below number 1000 among the scores not proved." in page,
              f"a registered low game: {status}")
    status, page = register(server.port, game_fields(session, 5000000, 9, 778), "High", source="127.0.0.9")
    check(status == 200 and "number 1 among the scores not proved" in page,
          f"the best score at 1,000,000 rows: {status}")
    with sqlite3.connect(big) as db:
        count = db.execute("SELECT count(*) FROM scores WHERE stamp = 777 AND score = 25").fetchone()[0]
    check(count == 2, f"the old table kept the ranked game out: {count} rows")
    reads.sort()
    print(f"at 1,000,000 rows: a low score registered in {min(times) * 1000:.1f} to {max(times) * 1000:.1f} ms, "
          f"its page with its place shown in {reads[len(reads) // 2] * 1000:.1f} ms (median of 20, the whole request)")


# ------------------------------------------------------------------ pair

def scenario_pair(session):
    database = os.environ.get("LILYSCORES_TEST_DB", "")
    check(database.startswith("postgresql://"), "the pair scenario runs under with_postgres.sh")
    servers = [session.start_server(database, f"server{i}") for i in range(2)]
    for game in range(20):
        fields = game_fields(session, 500 + game, 2, 9100 + game)
        results, barrier = [None, None], threading.Barrier(2)

        def send(i):
            barrier.wait(timeout=30)
            results[i] = register(servers[i].port, fields, f"Both {i}")

        threads = [threading.Thread(target=send, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=60)
        pages = [page for _, page in results]
        check([status for status, _ in results] == [200, 200], f"game {game}: {results}")
        check(sum("Score registered" in p for p in pages) == 1 and sum("Already registered" in p for p in pages) == 1,
              f"game {game} was not stored exactly once")
        for server in servers:
            status, page = request(server.port, "GET", REGISTRATION + "?" + urllib.parse.urlencode(fields))
            check(status == 200 and "Already registered" in page, f"game {game} is not registered on both")
    print("two servers on one PostgreSQL database: 20 games sent to both at once, each stored once")
    for server in servers:
        scores.stop_with_term(server)
    held_table(session, database)


class HeldTable:
    """A psql session that takes the table with `statement` inside a
    transaction and holds it for `seconds`."""

    def __init__(self, session, database, name, statement, seconds):
        # Line by line from standard input, so that "held" is written when
        # the lock is taken, not when the transaction ends.
        self.process = subprocess.Popen(
            ["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", database],
            stdin=subprocess.PIPE, stdout=open(session.path(name + ".out"), "w"),
            stderr=open(session.path(name + ".err"), "w"), start_new_session=True, text=True)
        session.processes.append(self.process)
        self.process.stdin.write(f"BEGIN;\n{statement};\nSELECT 'held';\nSELECT pg_sleep({seconds});\nCOMMIT;\n")
        self.process.stdin.close()
        poll(f"psql to hold the table ({statement})",
             lambda: "held" in open(session.path(name + ".out")).read() or self.process.poll() is not None, 30)
        check(self.process.poll() is None, f"psql could not hold the table: {open(session.path(name + '.err')).read()}")


def held_table(session, database):
    """A backup's long read must not let a second server's start block the
    first one's pages, and SIGTERM must not wait for a lock."""
    first = session.start_server(database, "first")
    fields = game_fields(session, 700, 3, 9300)
    check(register(first.port, fields, "Before")[0] == 200, "the first server does not register")
    HeldTable(session, database, "reader", "SELECT count(*) FROM scores", 15)
    second_started = time.monotonic()
    second = session.start_server(database, "second")
    slowest, tries = 0.0, 0
    while time.monotonic() - second_started < 14:
        began = time.monotonic()
        status, page = request(first.port, "GET", "/", timeout=10)
        took = time.monotonic() - began
        check(status == 200, f"the first server's table answered {status} while the second started")
        slowest, tries = max(slowest, took), tries + 1
        time.sleep(0.2)
    check(slowest < 1.0, f"the first server's table took {slowest:.2f} s while a reader held the table and a "
          "second server started")
    scores.stop_with_term(second)

    # A registration waiting on a locked table, then SIGTERM.
    HeldTable(session, database, "locker", "LOCK TABLE scores IN ACCESS EXCLUSIVE MODE", 15)
    waiting = threading.Thread(target=lambda: register(first.port, game_fields(session, 710, 3, 9301), "Waits",
                                                        timeout=20))
    waiting.start()
    time.sleep(0.5)
    began = time.monotonic()
    first.send_signal(signal.SIGTERM)
    try:
        first.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("SIGTERM while the table was locked: the server still ran 10 s later")
    ended = time.monotonic() - began
    waiting.join(timeout=30)
    check(ended < 1.0, f"SIGTERM while the table was locked ended the server after {ended:.2f} s")
    print(f"a reader held the table for 15 s while a second server started: the first's table answered "
          f"{tries} times, in {slowest * 1000:.0f} ms at most; SIGTERM with a registration waiting on a "
          f"locked table ended the server in {ended * 1000:.0f} ms")


# ------------------------------------------------------------------ fair

class NeverIdle:
    """`count` connections from `sources`, spread evenly, each sending a
    request head in pieces so that it finishes one every `every` seconds
    and pipelines the next at once: none is ever idle. A connection the
    server closes is opened again a second later. Counts the bytes sent."""

    def __init__(self, family, server, port, sources, count, every=8.0):
        self.family, self.server, self.port, self.sources = family, server, port, sources
        self.every, self.count = every, count
        host = f"[{server}]" if family == socket.AF_INET6 else server
        self.start_line = f"GET / HTTP/1.1\r\nHost: {host}:{port}\r\n".encode()
        self.sent = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def open(self, index):
        s = socket.socket(self.family, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.bind((self.sources[index % len(self.sources)], 0))
            s.connect_ex((self.server, self.port))
        except OSError:
            s.close()
            return None
        return s

    def run(self):
        selector = selectors.DefaultSelector()
        due, begun, halfway, reopen = {}, set(), set(), {}
        started = time.monotonic()
        # The connections come in over the first two seconds, as an attacker's would.
        for i in range(self.count):
            reopen[i] = started + 2.0 * i / self.count
        while not self.stop.is_set():
            now = time.monotonic()
            for i, when in list(reopen.items()):
                if when > now:
                    continue
                del reopen[i]
                s = self.open(i)
                if s is None:
                    reopen[i] = now + 1.0
                    continue
                selector.register(s, selectors.EVENT_READ, i)
                due[s] = now + 0.2
            for s, when in list(due.items()):
                if when > now:
                    continue
                # A header line half way (the library's idle timeout
                # restarts with every byte), then the end of the request
                # under way with the start of the next.
                if s in halfway:
                    data = b"X-Wait: 1\r\n"
                    halfway.discard(s)
                else:
                    data = (b"\r\n" if s in begun else b"") + self.start_line
                    halfway.add(s)
                try:
                    self.sent += s.send(data)
                    begun.add(s)
                except OSError:
                    pass
                due[s] = now + self.every / 2
            for key, _ in selector.select(0.05):
                s = key.fileobj
                try:
                    data = s.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    selector.unregister(s)
                    due.pop(s, None)
                    begun.discard(s)
                    halfway.discard(s)
                    s.close()
                    reopen[key.data] = time.monotonic() + 1.0
        for key in list(selector.get_map().values()):
            key.fileobj.close()
        selector.close()

    def close(self):
        self.stop.set()
        self.thread.join(timeout=30)


def honest_tries(family, server, port, source, seconds, label):
    """GETs from `source` for `seconds`, each given 2 s; returns the share
    answered in time."""
    tries, answered, worst = 0, 0, 0.0
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        tries += 1
        start = time.monotonic()
        try:
            connection = http.client.HTTPConnection(server, port, timeout=2, source_address=(source, 0))
            connection.request("GET", "/")
            ok = connection.getresponse().status == 200
            connection.close()
        except (OSError, http.client.HTTPException):
            ok = False
        elapsed = time.monotonic() - start
        if ok and elapsed <= 2.0:
            answered += 1
            worst = max(worst, elapsed)
        time.sleep(max(0.0, 0.25 - elapsed))
    share = answered / max(tries, 1)
    print(f"{label}: {answered} of {tries} GETs from {source} answered within 2 s ({share:.0%}), "
          f"the slowest {worst * 1000:.0f} ms")
    return share


def fair_runs(session, family, server_host, listen, wrapper, attacker_sources, honest_source, label):
    for addresses in (63, 100, 250):
        name = f"{label}-{addresses}"
        server = session.start_server(session.path(name + ".sqlite"), name, listen=listen, wrapper=wrapper)
        attack = NeverIdle(family, server_host, server.port, attacker_sources(addresses), 1000)
        try:
            time.sleep(4)  # the attack in place
            start = time.monotonic()
            share = honest_tries(family, server_host, server.port, honest_source, 20,
                                 f"{label}, 1,000 never-idle connections from {addresses} addresses")
            rate = attack.sent / max(time.monotonic() - start + 4, 1) / 1024
        finally:
            attack.close()
        check(share >= 0.95, f"{label}, {addresses} addresses: only {share:.0%} of the honest tries answered in 2 s")
        log = session.read(name + ".err")
        print(f"   the attacker sent {rate:.1f} KB/s; the log: " +
              "; ".join(line.split(": ", 1)[1][:90] for line in log.splitlines()
                        if re.search(r": (full|taking slots|back to normal)", line)))
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=10)


def scenario_fair(session):
    raise_file_limit()

    def sources(count):
        return [f"127.0.2.{1 + i}" for i in range(count)]

    fair_runs(session, socket.AF_INET, "127.0.0.1", "127.0.0.1:0", (), sources, "127.0.0.2", "loopback")
    check("full: 1000 connections" in session.read("loopback-63.err"), "no log line when the server was full")
    check("taking slots for a fair share" in session.read("loopback-63.err"), "no log line for the fair share")


class Namespaces:
    """A server namespace and a client namespace joined by a veth pair: the
    server at fd00:36:1::1, the attacker's /64 fd00:36:2::/64 (addresses 1
    to 250), an honest client at fd00:36:3::2."""

    def __init__(self):
        self.made = []

    def make(self):
        tag = str(os.getpid() % 100000)
        self.server_ns, self.client_ns = f"lily36s{tag}", f"lily36c{tag}"
        self.ip("netns", "add", self.server_ns)
        self.made.append(self.server_ns)
        self.ip("netns", "add", self.client_ns)
        self.made.append(self.client_ns)
        self.ip("link", "add", f"vs{tag}", "netns", self.server_ns, "type", "veth", "peer", "name", f"vc{tag}",
                "netns", self.client_ns)
        batch = [f"link set lo up", f"link set vs{tag} up", f"addr add fd00:36:1::1/64 dev vs{tag} nodad",
                 f"route add fd00:36:2::/64 dev vs{tag}", f"route add fd00:36:3::/64 dev vs{tag}"]
        self.batch(self.server_ns, batch)
        batch = ["link set lo up", f"link set vc{tag} up", f"addr add fd00:36:3::2/64 dev vc{tag} nodad",
                 f"route add fd00:36:1::/64 dev vc{tag}"]
        batch += [f"addr add fd00:36:2::{i:x}/64 dev vc{tag} nodad" for i in range(1, 251)]
        self.batch(self.client_ns, batch)

    @staticmethod
    def ip(*arguments):
        result = subprocess.run(["ip"] + list(arguments), capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, f"ip {' '.join(arguments)}: {result.stderr}")

    def batch(self, namespace, commands):
        result = subprocess.run(["ip", "-n", namespace, "-batch", "-"], input="\n".join(commands) + "\n",
                                capture_output=True, text=True, timeout=60)
        check(result.returncode == 0, f"ip -n {namespace} -batch: {result.stderr}")

    def enter_client(self):
        """Moves this thread (and the threads it starts) into the client
        namespace."""
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        with open(f"/run/netns/{self.client_ns}") as f:
            check(libc.setns(f.fileno(), 0x40000000) == 0, f"setns: {os.strerror(ctypes.get_errno())}")

    def close(self):
        for namespace in reversed(self.made):
            subprocess.run(["ip", "netns", "del", namespace], capture_output=True, timeout=30)


def scenario_fair64(session):
    check(os.geteuid() == 0 and shutil_which("ip"), "fair64 needs root and iproute2 (scripts/deps-test.sh)")
    raise_file_limit()
    namespaces = Namespaces()
    home = os.open("/proc/self/ns/net", os.O_RDONLY)
    try:
        namespaces.make()
        namespaces.enter_client()
        wrapper = ("ip", "netns", "exec", namespaces.server_ns)

        def sources(count):
            return [f"fd00:36:2::{1 + i:x}" for i in range(count)]

        fair_runs(session, socket.AF_INET6, "fd00:36:1::1", "[::]:0", wrapper, sources, "fd00:36:3::2", "one-64")
        check("connections from fd00:36:2::/64 are open already" in session.read("one-64-63.err"),
              "the connections past 16 from the /64 were not refused as one client's")
        scenario_neighbours(session, wrapper)
    finally:
        import ctypes
        ctypes.CDLL(None).setns(home, 0x40000000)
        os.close(home)
        for process in session.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=10)
        namespaces.close()


def shutil_which(name):
    import shutil
    return shutil.which(name)


def scenario_neighbours(session, wrapper):
    """One address of a /64 sends a wrong check a second for 60 s; its
    neighbours register a real game every 5 s meanwhile."""
    # Listening beyond loopback the server requires proofs by default; the
    # neighbours' games here carry none, and what is probed is the budget.
    server = session.start_server(session.path("neighbours.sqlite"), "neighbours", ["--accept-unproved"],
                                  listen="[::]:0", wrapper=wrapper)
    stop = threading.Event()
    guesses = []

    def guess():
        fields = dict(game_fields(session, 999999, 9, 4242))
        n = 0
        while not stop.is_set():
            n += 1
            fields["key2"] = str(100000 + 7919 * n)
            try:
                connection = http.client.HTTPConnection("fd00:36:1::1", server.port, timeout=10,
                                                        source_address=("fd00:36:2::5", 0))
                connection.request("GET", REGISTRATION + "?" + urllib.parse.urlencode(fields))
                guesses.append(connection.getresponse().status)
                connection.close()
            except (OSError, http.client.HTTPException):
                guesses.append(0)
            stop.wait(1.0)

    guesser = threading.Thread(target=guess)
    guesser.start()
    statuses = []
    try:
        until = time.monotonic() + 60
        n = 0
        while time.monotonic() < until:
            n += 1
            body = urllib.parse.urlencode(game_fields(session, 100 + n, 1, 7000 + n) + [("name", f"Pupil {n}")])
            connection = http.client.HTTPConnection("fd00:36:1::1", server.port, timeout=10,
                                                    source_address=(f"fd00:36:2::{6 + n % 12:x}", 0))
            connection.request("POST", REGISTRATION, body, {"Content-Type": "application/x-www-form-urlencoded"})
            statuses.append(connection.getresponse().status)
            connection.close()
            time.sleep(5)
    finally:
        stop.set()
        guesser.join(timeout=30)
    check(403 in guesses and 429 in guesses, f"the guesser was not held back: {guesses}")
    check(statuses == [200] * len(statuses), f"the neighbours' registrations: {statuses}")
    print(f"one address guessing once a second for 60 s ({guesses.count(403)} x 403, {guesses.count(429)} x 429): "
          f"its neighbours registered {len(statuses)} of {len(statuses)} games")


# ---------------------------------------------------------------- strict

def scenario_strict(session):
    server = session.start_server(session.path("scores.sqlite"))
    port = server.port
    host = host_line(port)
    post = b"POST " + REGISTRATION.encode() + b" HTTP/1.1\r\n" + host
    for label, data, expected in [
        ("Content-Length with Transfer-Encoding",
         post + b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET / HTTP/1.1\r\n" + host + b"\r\n",
         400),
        ("a blank before the colon", post + b"Content-Length : 5\r\n\r\nhello", 400),
        ("a tab before the colon", b"GET / HTTP/1.1\r\n" + host + b"X-A\t: a\r\n\r\n", 400),
        ("a NUL inside Host", f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\0.evil\r\n\r\n".encode(), 400),
        ("a NUL inside another value", b"GET / HTTP/1.1\r\n" + host + b"X-A: a\0bcdef\r\n\r\n", 400),
        ("a bare CR inside a value", b"GET / HTTP/1.1\r\n" + host + b"X-A: a\rb\r\n\r\n", 400),
        ("a bare CR inside Host", f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r.evil\r\n\r\n".encode(), 400),
        ("an unknown transfer coding", post + b"Transfer-Encoding: gzip\r\n\r\nabc", 501),
        ("a list of codings", post + b"Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501),
        ("a folded line", b"GET / HTTP/1.1\r\n" + host + b"X-A: a\r\n b\r\n\r\n", 400),
        ("a blank in the target", b"GET /a b HTTP/1.1\r\n" + host + b"\r\n", 400),
    ]:
        s = connect(port)
        s.sendall(data)
        answer, closed = b"", False
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            readable, _, _ = select.select([s], [], [], 0.1)
            if readable:
                try:
                    chunk = s.recv(65536)
                except ConnectionResetError:
                    chunk = b""
                if not chunk:
                    closed = True
                    break
                answer += chunk
        s.close()
        heads = answer.count(b"HTTP/1.1 ")
        check(heads == 1, f"{label}: {heads} answers: {answer[:300]!r}")
        check(answer.startswith(b"HTTP/1.1 %d " % expected), f"{label}: {answer[:100]!r}")
        check(b"Content-Security-Policy: default-src 'none'" in answer, f"{label}: without the security headers")
        check(closed, f"{label}: the connection was kept open")
    print("each parsing case: one answer, with the security headers, and the connection closed")


# ------------------------------------------------------------------- log

def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                text = f.read()
        except FileNotFoundError:
            continue
        total += sum(int(n) for n in re.findall(r"ctxt_switches:\s+(\d+)", text))
    return total


def scenario_log(session):
    raise_file_limit()
    # At rest: no connection, no request; the server's threads sleep.
    server = session.start_server(session.path("rest.sqlite"), "rest")
    time.sleep(1)
    before = context_switches(server.pid)
    time.sleep(5)
    wakes = context_switches(server.pid) - before
    print(f"at rest: {wakes} wake-ups of the server's threads in 5 s")
    check(wakes <= 10, f"the server at rest woke {wakes} times in 5 s")

    # A flood of refusals from one client: the log stays small.
    until = time.monotonic() + 5
    flood = (b"GET /nothing HTTP/1.1\r\n" + host_line(server.port) + b"\r\n") * 50
    requests = 0
    while time.monotonic() < until:
        answer = exchange(server.port, flood, source="127.0.0.5", answers=50)
        requests += len(responses(answer))
        answer = exchange(server.port, b"DELETE / HTTP/1.1\r\n" + host_line(server.port) + b"\r\n",
                          source="127.0.0.5")
        requests += 1
    time.sleep(0.5)
    size = os.path.getsize(session.path("rest.err"))
    print(f"a refusal flood of {requests} requests in 5 s from one client: {size} bytes of log")
    check(size <= 5 * 4096, f"{size} bytes of log for one client's flood in 5 s")
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=10)

    # Standard error a pipe nobody reads, filled by refusals from many addresses.
    reader, writer = os.pipe()
    try:
        server = session.start_server(session.path("pipe.sqlite"), "pipe", stderr=writer)
        for i in range(3000):
            exchange(server.port, b"GET /nothing HTTP/1.1\r\n" + host_line(server.port) + b"\r\n",
                     source=f"127.3.{i // 250}.{1 + i % 250}", timeout=5)
        worst = 0.0
        for i in range(10):
            status, elapsed = timed_get(server.port, "127.0.0.2", timeout=5)
            check(status == 200 and elapsed < 1.0, f"with a log nobody reads: GET gave {status} after {elapsed:.2f} s")
            worst = max(worst, elapsed)
        start = time.monotonic()
        server.send_signal(signal.SIGTERM)
        poll("the server to end after SIGTERM", lambda: server.poll() is not None, 10, 0.01)
        elapsed = time.monotonic() - start
        check(elapsed < 1.0, f"with a log nobody reads, SIGTERM took {elapsed:.2f} s")
        print(f"standard error a pipe nobody reads, after 3,000 refusals: GETs answered in {worst * 1000:.0f} ms at "
              f"most; SIGTERM ended the server in {elapsed * 1000:.0f} ms")
    finally:
        os.close(reader)
        os.close(writer)


# ---------------------------------------------------------------- proofs

REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replays")
# The honest player's game, and the flood's (117 s of play each).
HONEST = ("lost-in-round-1", 125, 1, 779259)
FLOOD_GAME = "three-rounds"
FLOOD_ADDRESSES = 10
FLOOD_PROOFS = 1000
MAX_PROOF = 256 * 1024


def recording_text(name):
    with gzip.open(os.path.join(REPLAYS, name + ".rec.gz"), "rt") as f:
        return f.read()


def post_proof(port, body, source):
    """(status, body, Retry-After) of one upload."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(source, 0))
    try:
        connection.request("POST", "/proofs", body=body, headers={"Content-Type": "application/gzip"})
        response = connection.getresponse()
        return response.status, response.read().decode("utf-8", "replace"), response.getheader("Retry-After")
    finally:
        connection.close()


def process_tree_kb(pid):
    """The resident memory of a process and its children (the replays)."""
    total = 0
    try:
        total += resident_kb(pid)
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                for child in f.read().split():
                    try:
                        total += resident_kb(int(child))
                    except (FileNotFoundError, ProcessLookupError, AttributeError):
                        pass
    except FileNotFoundError:
        pass
    return total


def children_cpu_seconds(pid):
    """CPU time of the children the process has waited for (its replays)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")


def queue_depth(page):
    match = re.search(r"(\d+) games? (?:is|are) being played again", page)
    return int(match.group(1)) if match else 0


def scenario_proofs(session):
    database = session.path("scores.sqlite")
    server = session.start_server(database, extra=["--proof-workers", "2"])
    port = server.port
    flood_text = recording_text(FLOOD_GAME)
    honest_text = recording_text(HONEST[0])

    # The largest proof is taken, one byte more is not.
    lines = [f"# {hashlib.sha256(str(i).encode()).hexdigest()}\n" for i in range(8000)]

    def padded(count):
        return gzip.compress(honest_text.replace("step", "".join(lines[:count]) + "step", 1).encode(), 9)

    count = len(lines)
    while len(padded(count)) > MAX_PROOF:
        count -= 25
    largest = padded(count)
    check(len(largest) > MAX_PROOF - 2048, f"the largest proof made is {len(largest)} bytes")
    status, _, _ = post_proof(port, largest, "127.0.0.3")
    check(status == 201, f"a proof of {len(largest)} bytes got {status}")
    status, _, _ = post_proof(port, largest + b"x" * (MAX_PROOF + 1 - len(largest)), "127.0.0.3")
    check(status == 413, f"a proof of {MAX_PROOF + 1} bytes got {status}")

    cpu_before = children_cpu_seconds(server.pid)
    rss_before = resident_kb(server.pid)
    statuses = {}
    lock = threading.Lock()
    peak = {"kb": 0, "queue": 0}
    stop = threading.Event()

    def flood(address):
        for i in range(FLOOD_PROOFS // FLOOD_ADDRESSES):
            body = gzip.compress((flood_text + f"# flood {address} {i}\n").encode(), 6)
            try:
                status, _, retry = post_proof(port, body, address)
            except OSError:
                status = "error"
            with lock:
                statuses[status] = statuses.get(status, 0) + 1

    def watch():
        while not stop.is_set():
            peak["kb"] = max(peak["kb"], process_tree_kb(server.pid))
            try:
                _, page = request(port, "GET", "/", timeout=5, source="127.0.0.4")
                peak["queue"] = max(peak["queue"], queue_depth(page))
            except OSError:
                pass
            time.sleep(0.1)

    watcher = threading.Thread(target=watch)
    watcher.start()
    senders = [threading.Thread(target=flood, args=(f"127.0.2.{1 + a}",)) for a in range(FLOOD_ADDRESSES)]
    started = time.monotonic()
    for sender in senders:
        sender.start()
    try:
        # An honest player meanwhile: its proof, its form, its name.
        time.sleep(0.5)
        body = gzip.compress(honest_text.encode(), 6)
        status, proof, _ = post_proof(port, body, "127.0.0.2")
        check(status == 201, f"the honest proof got {status} during the flood: {proof}")
        fields = game_fields(session, *HONEST[1:]) + [("proof", proof)]
        begun = time.monotonic()
        status, page = request(port, "GET", REGISTRATION + "?" + urllib.parse.urlencode(fields), source="127.0.0.2")
        form_took = time.monotonic() - begun
        check(status == 200 and "<form" in page, f"the honest form got {status} during the flood")
        check(form_took < 2, f"the honest form took {form_took:.2f} s during the flood")
        named = time.monotonic()
        status, page = register(port, fields, "Honest", source="127.0.0.2")
        check(status == 200 and "Score registered" in page, f"the honest registration got {status}: {page[-600:]}")

        def proved():
            _, table = request(port, "GET", "/", source="127.0.0.2")
            ranking = table.split("<h2>Not proved</h2>")[0]
            return ">Honest<" in ranking

        poll("the honest game ranked as proved during the flood", proved, 120, 0.1)
        to_proved = time.monotonic() - named
    finally:
        for sender in senders:
            sender.join(timeout=600)
    flood_took = time.monotonic() - started
    # Then the queue drains.
    poll("the queue to drain", lambda: queue_depth(request(port, "GET", "/", source="127.0.0.4")[1]) == 0, 600, 0.5)
    stop.set()
    watcher.join(timeout=30)

    with sqlite3.connect(database) as db:
        verdicts = [v for (v,) in db.execute("SELECT verdict FROM proofs WHERE status = 2")]
        refused = db.execute("SELECT count(*) FROM proofs WHERE status = 3").fetchone()[0]
    replayed = len(verdicts)
    minutes = sum(int(re.search(r"(?m)^played (\d+)$", v).group(1)) for v in verdicts) / 60000
    check(refused == 0, f"{refused} proofs of real games were refused")
    sent = sum(statuses.values())
    check(sent == FLOOD_PROOFS, f"{sent} uploads answered of {FLOOD_PROOFS}: {statuses}")
    check(set(statuses) <= {201, 429, 503}, f"the flood's uploads got {statuses}")
    grown_mb = (peak["kb"] - rss_before) / 1024
    check(peak["kb"] < 400 * 1024, f"the server and its replays held {peak['kb'] / 1024:.0f} MB at most")
    check(peak["queue"] <= 256, f"the queue grew to {peak['queue']}")
    cpu = children_cpu_seconds(server.pid) - cpu_before
    print(f"{FLOOD_PROOFS} proofs from {FLOOD_ADDRESSES} addresses in {flood_took:.1f} s: {statuses}; "
          f"{replayed} replayed ({minutes:.1f} minutes of play) in {cpu:.1f} s of CPU, "
          f"{cpu / minutes:.2f} s of CPU a minute of game; the deepest queue {peak['queue']}; "
          f"the server and its replays at most {peak['kb'] / 1024:.0f} MB ({grown_mb:+.0f} MB); "
          f"the honest form answered in {form_took * 1000:.0f} ms and its game proved {to_proved:.2f} s after the "
          f"name; the largest proof taken {len(largest)} bytes")


SCENARIOS = {"proofs": scenario_proofs, "slow": scenario_slow, "flood": scenario_flood, "forgery": scenario_forgery, "pair": scenario_pair,
             "fair": scenario_fair, "fair64": scenario_fair64, "strict": scenario_strict, "log": scenario_log}


if __name__ == "__main__":
    sys.exit(scores.main(SCENARIOS))
