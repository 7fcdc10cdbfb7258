#!/usr/bin/env python3
"""Scenarios on the real lilyfling-scores program.

cli      the command line: help, refusals, the default table file, SIGTERM
kill     registrations while the server is killed again and again: the table
         stays whole and every registration that was answered is in it
browser  the table page in headless Chromium, on a desktop and on a phone,
         with the screenshots read by OCR for the registered rows
form     the name form in headless Chromium, typed into and sent with Enter,
         registers; a form on another site that posts here is refused
game     the real game under Xvfb with a stand-in xdg-open that fetches the
         address: the game is left from the title page, the end screen's
         button registers it, and the table in Chromium shows the row

Each scenario starts its own server on a free loopback port with a table in
a temporary folder, and ends every process it started. Every wait polls
against a deadline.

Usage: scores.py <scenario> --server PATH [--check-print PATH] [--program PATH] [--keep]
"""
import argparse
import http.client
import json
import os
import random
import re
import select as select_module
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402
from e2e import Failure, check, poll  # noqa: E402

# Not the build setting's key, so the server is seen to take the variable.
TEST_KEY = "000102030405060708090a0b0c0d0e0f"


class Session:
    """Owns the temporary folder and every process of one scenario."""

    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="lily-scores-")
        self.processes = []
        self.env = dict(os.environ)
        self.env["LILYFLING_SCORE_KEY"] = TEST_KEY

    def path(self, name):
        return os.path.join(self.dir, name)

    def run(self, arguments, env=None, timeout=30):
        return subprocess.run([self.args.server] + arguments, env=env or self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def start_server(self, database, name="server", extra=(), listen="127.0.0.1:0", wrapper=(), stderr=None):
        """Starts the server on `listen` (under `wrapper`, such as ip netns
        exec) and returns its process, with .port and .host (as it printed
        it). `stderr` replaces the log file (a pipe nobody reads)."""
        out = open(self.path(name + ".out"), "w")
        err = open(self.path(name + ".err"), "w") if stderr is None else stderr
        process = subprocess.Popen(list(wrapper) + [self.args.server, "--listen", listen, "--db", database] +
                                   list(extra), env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
        self.processes.append(process)

        def address():
            check(process.poll() is None, f"the server ended with {process.returncode}: " + self.read(name + ".err"))
            return re.search(r"served on http://\[?([^\]/]*?)\]?:(\d+)/", self.read(name + ".out"))

        match = poll("the server's address", address, 30)
        process.host, process.port = match.group(1), int(match.group(2))
        return process

    def read(self, name):
        try:
            with open(self.path(name), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=10)
        if self.args.keep:
            print(f"kept: {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


def request(port, method, target, body=None, timeout=30, source=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout,
                                            source_address=(source, 0) if source else None)
    try:
        headers = {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {}
        connection.request(method, target, body=body, headers=headers)
        response = connection.getresponse()
        return response.status, response.read().decode("utf-8", "replace")
    finally:
        connection.close()


def game_fields(session, score, round_, stamp, ranked=True):
    def check_value(value):
        if not ranked:
            return "-1"
        result = subprocess.run([session.args.check_print, TEST_KEY, str(value), str(stamp)], capture_output=True,
                                text=True, timeout=30)
        check(result.returncode == 0, "lily_score_check_print failed: " + result.stderr)
        return result.stdout.strip()

    return [("game", "lilyheave"), ("score", str(score)), ("key1", str(stamp)), ("key2", check_value(score)),
            ("round", str(round_)), ("roundkey", check_value(round_))]


def register(port, fields, name, timeout=30, source=None):
    body = urllib.parse.urlencode(fields + [("name", name)])
    return request(port, "POST", "/pages/scores/setscore.cfm", body, timeout, source)


def stop_with_term(process):
    process.send_signal(signal.SIGTERM)
    try:
        code = process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("the server did not end within 10 s of SIGTERM")
    check(code == 0, f"the server ended with {code} after SIGTERM")


# ------------------------------------------------------------------- cli

def scenario_cli(session):
    result = session.run(["--help"])
    check(result.returncode == 0 and "--listen ADDR:PORT" in result.stdout, "--help: " + result.stdout)
    result = session.run(["--version"])
    check(result.returncode == 0 and re.fullmatch(r"lilyfling-scores \d+\.\d+\.\d+\n", result.stdout),
          "--version: " + result.stdout)

    for arguments, code, says in [
        (["--port", "1"], 2, "unknown option --port"),
        (["--listen", "nowhere"], 2, "--listen needs ADDR:PORT"),
        (["--db"], 2, "--db needs a value"),
        (["--idle-exit", "0"], 2, "--idle-exit needs a whole number"),
        (["--idle-exit", "ten"], 2, "--idle-exit needs a whole number"),
        (["--public-name", "a/b"], 2, "--public-name needs a host name"),
        (["--public-name", "scores.example.org:8650"], 2, "--public-name needs a host name"),
    ]:
        result = session.run(arguments)
        check(result.returncode == code and says in result.stderr,
              f"{arguments}: {result.returncode} {result.stderr!r}")

    # A key that cannot be right is refused, and never repeated.
    # An empty one too, as in the game: it does not give way to the built-in key.
    for key in ["abc", "z" * 32, "secretsecretsecretsecretsecret!!", ""]:
        env = dict(session.env, LILYFLING_SCORE_KEY=key)
        result = session.run(["--listen", "127.0.0.1:0", "--db", session.path("k.sqlite")], env=env)
        check(result.returncode == 2 and "LILYFLING_SCORE_KEY" in result.stderr, f"key {key!r}: {result.stderr!r}")
        check(not key or key not in result.stderr + result.stdout, "the refused key was printed")

    with open(session.path("not-a-table"), "wb") as f:
        f.write(b"these are not the scores you are looking for" * 100)
    for database in [session.path("not-a-table"), session.path("no/such/folder/t.sqlite")]:
        result = session.run(["--listen", "127.0.0.1:0", "--db", database])
        check(result.returncode == 1 and "cannot open the table" in result.stderr,
              f"{database}: {result.returncode} {result.stderr!r}")

    # A PostgreSQL address is never printed: it may hold a password.
    result = session.run(["--listen", "127.0.0.1:0", "--db", "postgresql://ann:hunter2@127.0.0.1:1/none"])
    check(result.returncode == 1 and "a PostgreSQL database" in result.stderr, result.stderr)
    check("hunter2" not in result.stderr + result.stdout, "the password was printed")

    # The default table lives under XDG_DATA_HOME; SIGTERM ends the server.
    data = session.path("data")
    session.env["XDG_DATA_HOME"] = data
    out = open(session.path("default.out"), "w")
    process = subprocess.Popen([session.args.server, "--listen", "127.0.0.1:0"], env=session.env, stdout=out,
                               stderr=subprocess.STDOUT, start_new_session=True)
    session.processes.append(process)
    match = poll("the default server's address",
                 lambda: re.search(r"served on http://127\.0\.0\.1:(\d+)/", session.read("default.out")), 30)
    table = os.path.join(data, "lilyfling", "scores.sqlite")
    check(os.path.exists(table), "no table at " + table)
    check(table in session.read("default.out"), "the start line does not name the table")
    status, _ = request(int(match.group(1)), "GET", "/")
    check(status == 200, f"GET / gave {status}")

    # The same port again cannot be had, and that leaves no table behind.
    result = session.run(["--listen", f"127.0.0.1:{match.group(1)}", "--db", session.path("other.sqlite")])
    check(result.returncode == 1 and "cannot listen" in result.stderr, result.stderr)
    check(not os.path.exists(session.path("other.sqlite")), "a server that could not listen made a table file")
    env = dict(session.env, XDG_DATA_HOME=session.path("unused"))
    result = session.run(["--listen", f"127.0.0.1:{match.group(1)}"], env=env)
    check(result.returncode == 1 and not os.path.exists(session.path("unused")),
          "a server that could not listen made the default table's folder")
    stop_with_term(process)

    # With an idle time set, requests keep the server up and silence ends it.
    session.env["LILYFLING_SCORES_IDLE_EXIT_SECONDS"] = "2"
    server = session.start_server(session.path("idle.sqlite"), "idle")
    del session.env["LILYFLING_SCORES_IDLE_EXIT_SECONDS"]
    until = time.monotonic() + 4
    while time.monotonic() < until:
        status, _ = request(server.port, "GET", "/")
        check(status == 200 and server.poll() is None, "the server ended while it had requests")
        time.sleep(0.5)
    poll("the idle server to end", lambda: server.poll() is not None, 30)
    code = server.returncode
    check(code == 0, f"the idle server ended with {code}")
    check("no request for 2 s" in session.read("idle.out"), "the idle server did not say why it ended")


# ------------------------------------------------------------------ kill

KILLS = 5
CLIENTS = 6


def scenario_kill(session):
    database = session.path("scores.sqlite")
    answered = set()
    lock = threading.Lock()
    generator = random.Random(22)
    for kill in range(KILLS):
        server = session.start_server(database, f"server{kill}")
        stop = threading.Event()

        def client(number):
            i = 0
            while not stop.is_set() and i < 5000:
                stamp = 1 + kill * 100000 + number * 10000 + i
                i += 1
                # Unranked games are limited per client address: each comes
                # from an address of its own.
                source = f"127.{1 + number}.{i // 250}.{1 + i % 250}"
                try:
                    status, page = register(server.port, game_fields(session, 25 * i, 1, stamp, ranked=False),
                                            f"K{kill} C{number}", timeout=10, source=source)
                except (OSError, http.client.HTTPException):
                    continue
                if status == 200 and "Score registered" in page:
                    with lock:
                        answered.add(stamp)

        threads = [threading.Thread(target=client, args=(n,)) for n in range(CLIENTS)]
        for t in threads:
            t.start()
        # Let registrations flow for a while, then kill without warning.
        before = len(answered)
        poll("registrations to be answered", lambda: len(answered) >= before + 20, 30, 0.01)
        time.sleep(generator.uniform(0.05, 0.5))
        os.killpg(server.pid, signal.SIGKILL)
        server.wait(timeout=10)
        stop.set()
        for t in threads:
            t.join(timeout=30)
            check(not t.is_alive(), "a client did not stop")

        connection = sqlite3.connect(f"file:{database}?mode=rw", uri=True)
        try:
            integrity = connection.execute("PRAGMA integrity_check").fetchone()[0]
            check(integrity == "ok", f"after kill {kill + 1}: integrity check says {integrity}")
            stored = {row[0] for row in connection.execute("SELECT stamp FROM scores")}
        finally:
            connection.close()
        lost = answered - stored
        check(not lost, f"after kill {kill + 1}: {len(lost)} answered registrations are lost, e.g. {sorted(lost)[:5]}")
        print(f"kill {kill + 1}: {len(answered)} registrations answered, all in the table ({len(stored)} rows)")

    server = session.start_server(database, "server-after")
    status, _ = request(server.port, "GET", "/")
    check(status == 200, f"GET / after the kills gave {status}")
    stop_with_term(server)


# --------------------------------------------------------------- browser

ROWS = [("Tadpole Queen", 4250, 5, 9001), ("Bob", 1200, 2, 9002), ("Zoë Ünder", 800, 2, 9003)]
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def screenshot(session, url, width, height, name):
    picture = session.path(name + ".png")
    profile = session.path(name + "-profile")
    result = subprocess.run(["chromium"] + CHROMIUM_FLAGS +
                            [f"--user-data-dir={profile}", f"--screenshot={picture}",
                             f"--window-size={width},{height}", url],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    check(result.returncode == 0 and os.path.exists(picture), "chromium made no screenshot: " + result.stderr[-2000:])
    return picture


def read_picture(picture):
    result = subprocess.run(["tesseract", picture, "-", "--psm", "4"], capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "tesseract failed: " + result.stderr)
    return result.stdout


def add_proved_rows(database, rows):
    """Puts games on the table as proved, as replays of their proofs would
    have (the table's layout, not the replay, is what is looked at here)."""
    with sqlite3.connect(database) as db:
        db.executemany("INSERT INTO scores (stamp, score, round, name, ranked, created, proof, proof_state)"
                       " VALUES (?, ?, ?, ?, 1, strftime('%s', 'now'), ?, 2)",
                       [(stamp, score, round_, name, f"{stamp:064x}") for name, score, round_, stamp in rows])


def scenario_browser(session):
    database = session.path("scores.sqlite")
    server = session.start_server(database)
    add_proved_rows(database, ROWS)
    status, page = register(server.port, game_fields(session, 99999, 9, 9004, ranked=False), "Santa Helper")
    check(status == 200 and "not ranked" in page, f"registering the unranked game: {status}")
    # A score without proof is shown apart, below the ranking.
    status, page = register(server.port, game_fields(session, 77777, 7, 9005), "Forger Fred")
    check(status == 200 and "not proved" in page, f"registering a score without proof: {status}")

    url = f"http://127.0.0.1:{server.port}/"
    for label, width, height in [("desktop", 1000, 700), ("phone", 390, 844)]:
        text = read_picture(screenshot(session, url, width, height, label))
        check(re.search(r"^\W*1\W+Tadpole Queen\s+4250\s+5\s+\d{4}-\d\d-\d\d", text, re.M),
              f"{label}: the first row is not 1 Tadpole Queen 4250 5 <date>; the picture reads:\n{text}")
        check(re.search(r"Bob\s+1200\s+2\b", text), f"{label}: no row for Bob; the picture reads:\n{text}")
        check("Santa" not in text, f"{label}: the unranked game is on the table:\n{text}")
        check("Not proved" in text and text.find("Forger") > text.find("Not proved") > text.find("Bob"),
              f"{label}: the score without proof is not shown apart below the ranking:\n{text}")
        print(f"{label}: the rows are in the picture")
    stop_with_term(server)


# ------------------------------------------------------------------ form

class DevTools:
    """Headless Chromium driven over its DevTools pipe (descriptors 3 and 4,
    messages ended by NUL): no package beyond Chromium."""

    def __init__(self, session, name):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(
            ["chromium"] + CHROMIUM_FLAGS + ["--remote-debugging-pipe", f"--user-data-dir={session.path(name)}",
                                             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(session.path(name + ".log"), "w"),
            pass_fds=(3, 4), preexec_fn=descriptors, start_new_session=True)
        session.processes.append(self.process)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer, self.next_id, self.session_id = b"", 0, None

    def send(self, method, params=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session_id:
            message["sessionId"] = self.session_id
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                reply = json.loads(raw)
                if reply.get("id") == self.next_id:
                    check("error" not in reply, f"DevTools {method}: {reply.get('error')}")
                    return reply.get("result", {})
            readable, _, _ = select_module.select([self.from_browser], [], [], 0.5)
            if readable:
                chunk = os.read(self.from_browser, 1 << 20)
                check(chunk, "Chromium closed its DevTools pipe")
                self.buffer += chunk
        raise Failure(f"DevTools {method}: no answer in {timeout} s")

    def open(self, url):
        target = self.send("Target.createTarget", {"url": url})["targetId"]
        self.session_id = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def text(self):
        result = self.send("Runtime.evaluate", {"expression": "document.readyState + '|' + document.body.innerText"})
        return result.get("result", {}).get("value", "")

    def close(self):
        os.close(self.to_browser)
        os.close(self.from_browser)
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=10)


def scenario_form(session):
    server = session.start_server(session.path("scores.sqlite"))
    base = f"http://127.0.0.1:{server.port}"
    fields = game_fields(session, 3150, 4, 8801)
    chrome = DevTools(session, "chromium")
    try:
        # The game's address, the form typed into and sent with Enter, as a player does.
        chrome.open(base + "/pages/scores/setscore.cfm?" + urllib.parse.urlencode(fields))
        poll("the name form", lambda: chrome.text().startswith("complete|") and "Register your score" in chrome.text(),
             30)
        document = chrome.send("DOM.getDocument")["root"]["nodeId"]
        field = chrome.send("DOM.querySelector", {"nodeId": document, "selector": "#name"})["nodeId"]
        chrome.send("DOM.focus", {"nodeId": field})
        chrome.send("Input.insertText", {"text": "Chromium Frog"})
        for kind in ("keyDown", "keyUp"):
            chrome.send("Input.dispatchKeyEvent", {"type": kind, "key": "Enter", "code": "Enter",
                                                   "windowsVirtualKeyCode": 13, "text": "\r"})
        poll("the registration's answer", lambda: "Score registered" in chrome.text(), 30)
        with sqlite3.connect(session.path("scores.sqlite")) as db:
            rows = db.execute("SELECT name, score FROM scores").fetchall()
        check(rows == [("Chromium Frog", 3150)], f"the table after Chromium's form: {rows}")

        # A page elsewhere (a file here) whose form posts to the server at once.
        other = dict(game_fields(session, 999999, 9, 8802))
        other["name"] = "Cross Site"
        page = session.path("elsewhere.html")
        with open(page, "w") as f:
            f.write(f'<form method="post" action="{base}/pages/scores/setscore.cfm">' +
                    "".join(f'<input type="hidden" name="{k}" value="{v}">' for k, v in other.items()) +
                    "</form><script>document.forms[0].submit()</script>")
        chrome.open("file://" + page)
        poll("the answer to the form from elsewhere", lambda: "cannot be registered" in chrome.text(), 30)
        with sqlite3.connect(session.path("scores.sqlite")) as db:
            rows = db.execute("SELECT name FROM scores WHERE name = 'Cross Site'").fetchall()
        check(not rows, "the form from another site was stored")
        poll("the refusal in the log",
             lambda: "refused 127.0.0.1 403: a form sent from another site" in session.read("server.err"), 10)
        print("Chromium: the name form registers; a form from another site gets 403 and stores nothing")
    finally:
        chrome.close()
    stop_with_term(server)


# --------------------------------------------------------------- the game

# Stage places of the buttons (their middles), as the layouts put them.
TITLE_QUIT = (518, 310)
REGISTER_BUTTON = (407, 377)

# An xdg-open that fetches the address as a browser would and keeps what the
# server answered, in place of the user's browser.
FETCHING_XDG_OPEN = """#!/usr/bin/env python3
import json, os, sys, urllib.error, urllib.request
url = sys.argv[1]
try:
    with urllib.request.urlopen(url, timeout=30) as answer:
        status, body = answer.status, answer.read()
except urllib.error.HTTPError as error:
    status, body = error.code, error.read()
record = os.environ["LILY_FETCHED"]
with open(record + ".part", "w") as f:
    json.dump({"url": url, "status": status, "body": body.decode("utf-8", "replace")}, f)
os.replace(record + ".part", record)
"""


def scenario_game(session):
    check(session.args.program, "the game scenario needs --program")
    server = session.start_server(session.path("scores.sqlite"))
    bin_dir = session.path("bin")
    os.makedirs(bin_dir)
    with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
        f.write(FETCHING_XDG_OPEN)
    os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
    fetched = session.path("fetched.json")

    game = e2e.Game(session.args)
    game.session.env.update({
        "LILYFLING_SCORE_SERVER": f"http://127.0.0.1:{server.port}",
        "LILYFLING_SCORE_KEY": TEST_KEY,
        "PATH": bin_dir + os.pathsep + os.environ.get("PATH", ""),
        "LILY_FETCHED": fetched,
    })
    origin = ((game.width - 800) // 2, (game.height - 600) // 2)
    failed = True
    try:
        game.start()
        game.wait_game_scene()

        def scene_started(name):
            game.alive_or_fail()
            return f"Start of Scene {name}:" in game.log()

        # The title page comes up over the field; its exit button ends the
        # game at once, with score 0 in round 1.
        deadline = time.monotonic() + 30
        while not scene_started("Exit"):
            check(time.monotonic() < deadline, "the title page's exit button did not lead to the end screen")
            game.click(origin[0] + TITLE_QUIT[0], origin[1] + TITLE_QUIT[1])
            try:
                poll("the end screen", lambda: scene_started("Exit"), 5)
            except Failure:
                pass
        time.sleep(0.5)
        game.click(origin[0] + REGISTER_BUTTON[0], origin[1] + REGISTER_BUTTON[1])
        poll("the stand-in browser's fetch", lambda: os.path.exists(fetched), 30)
        with open(fetched) as f:
            page = json.load(f)
        url = urllib.parse.urlsplit(page["url"])
        query = dict(urllib.parse.parse_qsl(url.query))
        check(url.path == "/pages/scores/setscore.cfm" and query.get("score") == "0" and query.get("round") == "1",
              f"the game opened {page['url']}")
        check(page["status"] == 200 and "Register your score" in page["body"],
              f"the server answered the game's address with {page['status']}:\n{page['body'][:2000]}")

        # The player types a name into the page's form and sends it.
        fields = re.findall(r'<input type="hidden" name="([a-z0-9]+)" value="([^"]*)">', page["body"])
        check(dict(fields).get("key1") == query["key1"], f"the form does not carry the game's fields: {fields}")
        check(dict(fields).get("proof") == query.get("proof") and query.get("proof"),
              f"the form does not carry the game's proof on: {fields}")
        status, answer = register(server.port, fields, "Xvfb Frog")
        check(status == 200 and ("proved, number 1 on the table" in answer or "being checked" in answer),
              f"registering gave {status}:\n{answer[:2000]}")
        # Ranked once its proof has been played again.
        poll("the game ranked as proved", lambda: ">Xvfb Frog<" in
             request(server.port, "GET", "/")[1].split("<h2>Not proved</h2>")[0], 30)

        game.keys("Escape")
        code = game.wait_exit()
        check(code == 0, f"Escape on the end screen ended the game with {code}")
        failed = False
    finally:
        game.close(failed)

    text = read_picture(screenshot(session, f"http://127.0.0.1:{server.port}/", 1000, 700, "table"))
    check(re.search(r"^\W*1\W+Xvfb Frog\s+0\s+1\s+\d{4}-\d\d-\d\d", text, re.M),
          f"the table does not show 1 Xvfb Frog 0 1 <date>; the picture reads:\n{text}")
    print("the game's registration is on the table")
    stop_with_term(server)


SCENARIOS = {"cli": scenario_cli, "kill": scenario_kill, "browser": scenario_browser, "form": scenario_form,
             "game": scenario_game}


def main(scenarios=None):
    """Runs the scenario the command line names, from `scenarios`."""
    scenarios = scenarios or SCENARIOS
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--server", required=True)
    parser.add_argument("--check-print")
    parser.add_argument("--program", help="the game, for the game scenario")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    session = Session(args)
    try:
        scenarios[args.scenario](session)
    except Failure as failure:
        print(f"FAILED {args.scenario}: {failure}", file=sys.stderr)
        session.args.keep = True
        return 1
    finally:
        session.close()
    print(f"passed {args.scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
