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
         before the 30th, one log line each, never the check values; unranked
         registrations are limited the same way; an unranked then a ranked
         registration of one game are both kept; a registered game says so
         at once; the rank after saving at 1,000,000 rows, in a table made
         by an earlier version of the server
pair     (under with_postgres.sh) two servers on one PostgreSQL database take
         the same game at once, and it is stored once

Every wait polls against a deadline; every loop is bounded.

Usage: probes.py <scenario> --server PATH --check-print PATH [--keep]
"""
import os
import re
import resource
import select
import signal
import socket
import sqlite3
import sys
import threading
import time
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
    floods = poll("a log line for each flood",
                  lambda: session.read("server.err").count("refused 127.0.0.1 431: the request's head") == 3, 10)
    check(floods, "the floods were not logged once each")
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
    log = session.read("server.err")
    check(len(re.findall(r"refused 127\.0\.0\.5 403: ", log)) == 10, "not one log line per wrong check:\n" + log)
    check(len(re.findall(r"refused 127\.0\.0\.5 429: ", log)) == 21, "not one log line per 429:\n" + log)
    for key2 in guesses + [real["key2"], real["roundkey"]]:
        check(key2 not in log, f"the log holds the check value {key2}")
    print(f"30 wrong checks: {statuses.count(403)} x 403, then 429; the log has one line each")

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
    check(status == 200 and "Already registered" in page and "already: number 2." in page and "<form" not in page,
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
        check(status == 200 and "below number 1000 on the table" in page, f"a low score at 1,000,000 rows: {status}")
    # The page of a registered game counts its place without writing.
    reads = []
    for i in range(20):
        query = urllib.parse.urlencode(game_fields(session, 25 + i % 5, 1, 777 + i % 5))
        start = time.monotonic()
        status, page = request(server.port, "GET", REGISTRATION + "?" + query)
        reads.append(time.monotonic() - start)
        check(status == 200 and "already: below number 1000." in page, f"a registered low game: {status}")
    status, page = register(server.port, game_fields(session, 5000000, 9, 778), "High", source="127.0.0.9")
    check(status == 200 and "number 1 on the table" in page, f"the best score at 1,000,000 rows: {status}")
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


SCENARIOS = {"slow": scenario_slow, "flood": scenario_flood, "forgery": scenario_forgery, "pair": scenario_pair}


if __name__ == "__main__":
    sys.exit(scores.main(SCENARIOS))
