#!/usr/bin/env python3
"""The README's picture of the score server's table page: a server on a free
loopback port with a table in a temporary folder, a few games registered as
the game's end screen registers them and marked proved in the table (as the
replays of their proofs would have), and the table page as headless
Chromium draws it.

Usage: scores_picture.py SERVER OUT.png [WIDTH HEIGHT]"""
import http.client
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import scorecheck  # noqa: E402

KEY = scorecheck.DEVELOPMENT_KEY
# name, score, round, stamp
GAMES = [("Tadpole Queen", 4250, 5, 9001), ("Lily", 2675, 4, 9002), ("Bob", 1200, 2, 9003),
         ("Zoë Ünder", 800, 2, 9004), ("Grandpa Kermit", 325, 1, 9005)]


def post(port, fields):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request("POST", "/pages/scores/setscore.cfm", body=urllib.parse.urlencode(fields),
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        response = connection.getresponse()
        return response.status, response.read().decode("utf-8", "replace")
    finally:
        connection.close()


def main():
    server_program, out = sys.argv[1:3]
    width, height = (int(v) for v in (sys.argv[3:5] or ["800", "400"]))
    work = tempfile.mkdtemp(prefix="lily-scores-picture-")
    env = dict(os.environ, LILYFLING_SCORE_KEY=KEY)
    with open(os.path.join(work, "server.out"), "w") as log:
        server = subprocess.Popen([server_program, "--listen", "127.0.0.1:0", "--db", os.path.join(work, "t.sqlite")],
                                  env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                  start_new_session=True)
    try:
        port = None
        deadline = time.monotonic() + 30
        while port is None:
            if server.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("scores_picture: the server did not start: " + open(log.name).read())
            found = re.search(r"http://127\.0\.0\.1:(\d+)/", open(log.name).read())
            port = int(found.group(1)) if found else None
            time.sleep(0.05)
        for name, score, round_, stamp in GAMES:
            fields = [("game", "lilyheave"), ("score", str(score)), ("key1", str(stamp)),
                      ("key2", str(scorecheck.check(score, stamp, KEY))), ("round", str(round_)),
                      ("roundkey", str(scorecheck.check(round_, stamp, KEY))), ("name", name)]
            status, page = post(port, fields)
            if status != 200:
                raise SystemExit(f"scores_picture: registering {name} gave {status}:\n{page[:1000]}")
        with sqlite3.connect(os.path.join(work, "t.sqlite")) as db:
            db.execute("UPDATE scores SET proof_state = 2, proof = printf('%064x', stamp)")
        result = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                 "--hide-scrollbars", f"--user-data-dir={work}/profile",
                                 f"--screenshot={os.path.abspath(out)}", f"--window-size={width},{height}",
                                 f"http://127.0.0.1:{port}/"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or not os.path.exists(out):
            raise SystemExit("scores_picture: chromium made no picture:\n" + result.stderr[-2000:])
        print(out)
    finally:
        if server.poll() is None:
            os.killpg(server.pid, signal.SIGTERM)
            server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
