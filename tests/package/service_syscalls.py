#!/usr/bin/env python3
"""The packaged service's system call filter lets the server play a proof
again: the real lilyfling-scores, under strace, takes a recorded game as a
proof and replays it with its checker (forked with its limits and its own
socket filter, then the checker itself); every system call any of its
threads and processes made must be one the unit's SystemCallFilter lines
allow, as systemd-analyze expands their groups. Run as root, the server is
run as nobody, as the service never runs as root.

Usage: service_syscalls.py --server PATH --unit PATH --recording PATH
"""
import argparse
import functools
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request


@functools.lru_cache(None)
def expand(name):
    """The system calls of a name: a group expanded through its groups."""
    if not name.startswith("@"):
        return frozenset([name])
    out = subprocess.run(["systemd-analyze", "syscall-filter", name], capture_output=True, text=True,
                         check=True).stdout
    calls = set()
    for line in out.splitlines()[1:]:
        word = line.strip()
        if word and not word.startswith("#"):
            calls |= expand(word)
    return frozenset(calls)


def allowed_by(unit):
    """The calls the unit's SystemCallFilter lines allow: the first line an
    allow list, each later one adding to it or, with ~, taking away."""
    allowed = None
    with open(unit) as f:
        for line in f:
            match = re.match(r"\s*SystemCallFilter=(~?)(.*)", line)
            if not match:
                continue
            names = set().union(*(expand(n) for n in match.group(2).split()))
            if allowed is None:
                if match.group(1):
                    sys.exit("the unit's filter is a deny list; this test reads allow lists")
                allowed = set(names)
            elif match.group(1):
                allowed -= names
            else:
                allowed |= names
    return allowed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--unit", required=True)
    parser.add_argument("--recording", required=True)
    args = parser.parse_args()
    args.server = os.path.abspath(args.server)
    allowed = allowed_by(args.unit)
    folder = tempfile.mkdtemp(prefix="lily-syscalls-")
    os.chmod(folder, 0o777)
    trace = os.path.join(folder, "trace")
    command = ["strace", "-f", "-qq", "-o", trace, args.server, "--listen", "127.0.0.1:0", "--db",
               os.path.join(folder, "scores.sqlite"), "--proof-workers", "1"]
    if os.geteuid() == 0:
        command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + command
    out = open(os.path.join(folder, "out"), "w")
    server = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, cwd=folder)
    try:
        port = None
        for _ in range(300):
            match = re.search(r"served on http://127\.0\.0\.1:(\d+)/", open(os.path.join(folder, "out")).read())
            if match:
                port = int(match.group(1))
                break
            time.sleep(0.1)
        if not port:
            sys.exit("the server did not start: " + open(os.path.join(folder, "out")).read())
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with open(args.recording, "rb") as f:
            answer = opener.open(urllib.request.Request(f"http://127.0.0.1:{port}/proofs", data=f.read(),
                                                        headers={"Content-Type": "application/gzip"}), timeout=60)
        proof = answer.read().decode()
        for _ in range(600):
            with opener.open(f"http://127.0.0.1:{port}/", timeout=30) as page:
                if "being played again" not in page.read().decode():
                    break
            time.sleep(0.1)
        # The replay ended with a verdict: the checker ran to its end.
        with sqlite3.connect(os.path.join(folder, "scores.sqlite")) as db:
            verdict = db.execute("SELECT status FROM proofs WHERE id = ?", (proof,)).fetchone()
    finally:
        # The server itself, strace's child, ends on SIGTERM; strace follows.
        for task in os.listdir(f"/proc/{server.pid}/task"):
            with open(f"/proc/{server.pid}/task/{task}/children") as f:
                for child in f.read().split():
                    os.kill(int(child), signal.SIGTERM)
        server.wait(timeout=30)
    calls = set()
    for line in open(trace):
        match = re.match(r"\d+\s+(?:<\.\.\. )?([a-z_0-9]+)[( ]", line)
        if match and match.group(1) not in ("exited", "killed"):
            calls.add(match.group(1))
    refused = sorted(calls - allowed)
    checker = "lilyfling-proof-check" in open(trace).read()
    shutil.rmtree(folder, ignore_errors=True)
    if not checker:
        sys.exit("the checker was never started")
    if verdict != (2,):
        sys.exit(f"the proof was not replayed (status {verdict!r})")
    if refused:
        sys.exit(f"system calls the unit's filter refuses: {refused}")
    print(f"{len(calls)} system calls of the server and its replay, all allowed by the unit's filter")
    return 0


if __name__ == "__main__":
    sys.exit(main())
