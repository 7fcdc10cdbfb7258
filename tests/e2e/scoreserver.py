#!/usr/bin/env python3
"""The score server on demand, on the real game and the real lilyfling-scores.

on-demand   a fresh HOME with no server running: the title page's exit button,
            the end screen's big button; a stand-in browser fetches the address
            and gets the name form, which is posted and stored; a second game
            registers with the same server; with the idle time shortened the
            server is gone after it; `lilyfling --scores` then brings it up
            again and opens the table, which still holds both games
settings    score server and start-up host settings that cannot be used
            stop the game at once with exit code 1 and one line; a good
            score server is used as it is
two-accounts  as root: two accounts made for the test, each with
            --scores, get a server of their own (run as them, on their own
            port, with the table in their own home) and see only their own
            games; one account's program on the other's port is not used
no-network  under strace, a default start opens no socket but the X
            connection's and the kernel's device events; with
            LILYFLING_TRACK_HOST set the start-up request is made in a
            network namespace with a default route and not in one with
            loopback only (each made by the test; without namespaces, as
            this machine's route says)
proved      a game played (three frogs thrown, then Escape) and registered
            from its end screen: the address carries the proof the game
            sent, the pad shows the address's score, which the frogs' fates
            add up to; once the name is given the table ranks the game as
            proved within 2 s; its watch link gives the recording, which
            `lilyfling --replay` plays in the window to a last frame that is
            lily_replay's, pixel for pixel

Every server is on a free loopback port; every process started here,
the servers the game started included, is ended on the way out.

Usage: scoreserver.py <scenario> --program PATH --wmclose PATH [--bmp-dir DIR] [--replay-tool PATH] [--keep]
"""
import html
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

import e2e
import endscreen
import play
import scorecheck
from e2e import Failure, check, poll

# Short enough to wait for, long enough for a slow machine's requests.
IDLE_SECONDS = 10

# An xdg-open that fetches the address it is given, as a browser would, and
# keeps what came back in a file of its own per run.
FETCHING_XDG_OPEN = """#!/usr/bin/python3
import json, os, sys, time, urllib.error, urllib.request
url = sys.argv[-1]
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
try:
    with opener.open(url, timeout=30) as answer:
        status, body = answer.status, answer.read()
except urllib.error.HTTPError as error:
    status, body = error.code, error.read()
except OSError as error:
    status, body = 0, str(error).encode()
record = os.path.join(os.environ["LILY_FETCHED"], "%d-%d.json" % (time.monotonic_ns(), os.getpid()))
with open(record + ".part", "w") as f:
    json.dump({"args": sys.argv[1:], "status": status, "body": body.decode("utf-8", "replace")}, f)
os.replace(record + ".part", record)
"""

BAD_SETTINGS = ["http://a b", "--new-window=x", "file:///etc/passwd", "http://h/x?y"]
BAD_TRACK_HOSTS = ["a b", "h/path", "h:0", "-x"]
ERROR_CAPTION = "Offical Application Error"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def open_url(url, data=None):
    """(status, body) of one request, without any proxy."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(url, data=data, timeout=30) as answer:
            return answer.status, answer.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8", "replace")


def answers(url):
    """Whether a web server answers 200 at url yet."""
    try:
        return open_url(url)[0] == 200
    except OSError:
        return False


def server_pids(port):
    """Pids of the lilyfling-scores processes listening on 127.0.0.1:port."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                arguments = f.read().split(b"\0")
        except OSError:
            continue
        if arguments and arguments[0].endswith(b"lilyfling-scores") and \
                f"127.0.0.1:{port}".encode() in arguments:
            pids.append(int(entry))
    return pids


def end_servers(port):
    """Ends every server of this port with its process group (its own session)."""
    for pid in server_pids(port):
        try:
            os.killpg(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        poll("the servers to end", lambda: not server_pids(port), 10)
    except Failure:
        for pid in server_pids(port):
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class Player:
    """A fresh HOME and data folder shared by the games of one scenario, a
    score server address on a free port, and the fetching stand-in browser."""

    def __init__(self, keep):
        self.dir = tempfile.mkdtemp(prefix="lily-scoreserver-")
        self.keep = keep
        self.port = free_port()
        self.server = f"http://127.0.0.1:{self.port}"
        self.fetched = os.path.join(self.dir, "fetched")
        self.bin = os.path.join(self.dir, "bin")
        for folder in (self.fetched, self.bin, os.path.join(self.dir, "home")):
            os.makedirs(folder)
        xdg_open = os.path.join(self.bin, "xdg-open")
        with open(xdg_open, "w") as f:
            f.write(FETCHING_XDG_OPEN)
        os.chmod(xdg_open, 0o755)
        self.env = {
            "HOME": os.path.join(self.dir, "home"),
            "XDG_DATA_HOME": os.path.join(self.dir, "home", "data"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "home", "config"),
            "LILYFLING_SCORE_SERVER": self.server,
            "LILYFLING_SCORES_IDLE_EXIT_SECONDS": str(IDLE_SECONDS),
            "LILY_FETCHED": self.fetched,
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", ""),
        }
        self.env_drop = ("LILYFLING_SCORE_KEY", "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY")

    def environment(self, base):
        env = dict(base)
        for name in self.env_drop:
            env.pop(name, None)
        env.update(self.env)
        return env

    def fetches(self):
        """What the stand-in browser got, oldest first."""
        runs = []
        for name in sorted(os.listdir(self.fetched), key=lambda n: int(n.split("-")[0])):
            if name.endswith(".json"):
                with open(os.path.join(self.fetched, name)) as f:
                    runs.append(json.load(f))
        return runs

    def table(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "lilyfling", "scores.sqlite")

    def close(self):
        end_servers(self.port)
        if self.keep:
            print(f"kept: {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


def play_to_end_screen(game, player):
    """Starts the game in the player's environment, leaves the title page with
    its exit button and presses the end screen's big button."""
    game.session.env.update(player.environment(game.session.env))
    game.start()
    game.wait_intro_start()
    game.keys("Return")
    e2e.leave_title_page(game)
    e2e.wait_scene(game, "Exit", 1)
    e2e.stage_click(game, endscreen.REGISTER_BUTTON)


def registration_form(player, runs, label):
    """The stand-in browser's run number `runs`: the game's address, answered
    with the name form. Returns the address and the page."""
    poll(f"{label}: the stand-in browser's fetch", lambda: len(player.fetches()) >= runs, 30)
    run = player.fetches()[runs - 1]
    check(len(run["args"]) == 1, f"{label}: xdg-open got {run['args']}, not the address alone")
    address = run["args"][0]
    parts = urllib.parse.urlsplit(address)
    check(f"{parts.scheme}://{parts.netloc}" == player.server and parts.path == "/pages/scores/setscore.cfm",
          f"{label}: the game opened {address}")
    check(run["status"] == 200 and "<form" in run["body"] and 'name="name"' in run["body"],
          f"{label}: the address was answered with {run['status']}:\n{run['body'][:1500]}")
    return address, run["body"]


def post_name(player, page, name, label):
    """Sends the form on `page` with `name`, as the browser would."""
    form = re.search(r'<form method="post" action="([^"]+)">(.*?)</form>', page, re.S)
    check(form, f"{label}: no form on the page")
    fields = [(html.unescape(n), html.unescape(v))
              for n, v in re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)">', form.group(2))]
    fields.append(("name", name))
    status, answer = open_url(player.server + html.unescape(form.group(1)),
                              urllib.parse.urlencode(fields).encode())
    check(status == 200, f"{label}: the form was answered with {status}:\n{answer[:1500]}")
    status, table = open_url(player.server + "/")
    check(status == 200 and name in table, f"{label}: the table ({status}) does not show {name}")


def keep_awake(player, stop):
    """Asks the server for its table now and then, so that its idle time does
    not run out while a slow machine starts the second game."""
    while not stop.wait(2):
        try:
            open_url(player.server + "/")
        except OSError:
            pass


def one_server(player, label):
    pids = server_pids(player.port)
    check(len(pids) == 1, f"{label}: {len(pids)} servers listen on {player.server}")
    return pids[0]


def finish(game):
    game.keys("Escape")
    code = game.wait_exit()
    check(code == 0, f"Escape on the end screen ended the game with {code}")


def run_game(args, body):
    game = e2e.Game(args)
    failed = True
    try:
        body(game)
        failed = False
    finally:
        game.close(failed)


def scenario_on_demand(args):
    player = Player(args.keep)
    try:
        check(not server_pids(player.port), "a server listens already")
        pid = None

        def first(game):
            nonlocal pid
            play_to_end_screen(game, player)
            _, page = registration_form(player, 1, "first game")
            check(f"Score server at 127.0.0.1:{player.port}: the score server was started and answers." in game.log(),
                  "the first game did not start the server:\n" + game.log()[-1500:])
            check(os.path.exists(player.table()), f"no table at {player.table()}")
            pid = one_server(player, "first game")
            # Its own session: the game's end does not end it.
            check(os.getsid(pid) == pid, "the server has no session of its own")
            post_name(player, page, "Frog Fan", "first game")
            finish(game)
            check(server_pids(player.port) == [pid], "the server did not outlive the game")

        run_game(args, first)

        stop = threading.Event()
        awake = threading.Thread(target=keep_awake, args=(player, stop), daemon=True)
        awake.start()

        def second(game):
            try:
                play_to_end_screen(game, player)
                _, page = registration_form(player, 2, "second game")
            finally:
                stop.set()
                awake.join()
            check(f"Score server at 127.0.0.1:{player.port}: the score server answers." in game.log(),
                  "the second game did not find the server answering:\n" + game.log()[-1500:])
            check(one_server(player, "second game") == pid, "the second game started another server")
            post_name(player, page, "Second Frog", "second game")
            finish(game)

        run_game(args, second)

        # Left alone, the server ends after its idle time.
        left = time.monotonic()
        poll("the idle server to end", lambda: not server_pids(player.port), IDLE_SECONDS + 30, interval=0.2)
        waited = time.monotonic() - left

        # The table page, one command away: the server comes up again.
        env = player.environment(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        result = subprocess.run([args.program, "--scores"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 0, f"--scores ended with {result.returncode}: {result.stderr!r}")
        poll("--scores: the stand-in browser's fetch", lambda: len(player.fetches()) >= 3, 30)
        run = player.fetches()[2]
        check(run["args"] == [player.server + "/"], f"--scores opened {run['args']}")
        check(run["status"] == 200 and "Frog Fan" in run["body"] and "Second Frog" in run["body"],
              f"--scores: the table was answered with {run['status']}:\n{run['body'][:1500]}")
        one_server(player, "--scores")
        print(f"score server on demand: started by the first game's button, the form stored, used as it was by the "
              f"second game, gone {waited:.1f} s after the last game; --scores brought it up again with both games")
    finally:
        player.close()


def scenario_settings(args):
    """A score server setting that cannot be used stops the game before it
    looks for a display; a good one is used."""
    player = Player(args.keep)
    try:
        base = player.environment(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            base.pop(name, None)
        refusals = [("LILYFLING_SCORE_SERVER", value, "The score server LILYFLING_SCORE_SERVER") for value in BAD_SETTINGS]
        refusals += [("LILYFLING_TRACK_HOST", value, "The start-up request's host LILYFLING_TRACK_HOST")
                     for value in BAD_TRACK_HOSTS]
        for variable, value, named in refusals:
            for arguments in ([], ["--scores"]):
                env = dict(base, **{variable: value})
                result = subprocess.run([args.program] + arguments, env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=30)
                label = f"{variable}={value!r} {' '.join(arguments)}"
                lines = result.stderr.splitlines()
                check(result.returncode == 1, f"{label}: exit code {result.returncode}, not 1")
                check(len(lines) == 1 and lines[0].startswith(f"{ERROR_CAPTION}: {named} cannot be used: "),
                      f"{label}: standard error {result.stderr!r}")
        check(not player.fetches(), "a refused setting reached the browser")

        good = "https://scores.example:8443/lily"
        env = dict(base, LILYFLING_SCORE_SERVER=good)
        result = subprocess.run([args.program, "--scores"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 0, f"{good}: --scores ended with {result.returncode}: {result.stderr!r}")
        poll("the stand-in browser", lambda: player.fetches(), 30)
        check(player.fetches()[0]["args"] == [good + "/"], f"{good}: the browser got {player.fetches()[0]['args']}")
        check(not server_pids(player.port), "a server was started for another machine")
        print(f"settings: {len(BAD_SETTINGS)} bad score servers and {len(BAD_TRACK_HOSTS)} bad start-up hosts stop "
              f"the game and --scores with 1 and one line; {good} is used as it is")
    finally:
        player.close()


def traced_calls(trace):
    """(call, text) of every line of an strace -f log."""
    calls = []
    for line in trace.splitlines():
        match = re.match(r"(?:\[pid\s+\d+\]\s+|\d+\s+)?(\w+)\((.*)", line)
        if match:
            calls.append((match.group(1), match.group(2)))
    return calls


# Network namespaces of the test's own, so that what the game does with and
# without a route to the Internet is tried on any machine, an isolated build
# box included: loopback only, or with a default route through a pair of
# virtual interfaces that lead nowhere (documentation addresses; nothing is
# sent there: the request goes to 127.0.0.1).
LOOPBACK_ONLY = "ip link set lo up"
WITH_ROUTE = ("ip link set lo up && ip link add lily0 type veth peer name lily1 && ip link set lily1 up && "
              "ip link set lily0 up && ip addr add 198.51.100.1/24 dev lily0 && "
              "ip route add default via 198.51.100.2 dev lily0")


def in_namespace(setup):
    """A command prefix that runs a program in a network namespace of its
    own made by `setup` (in a user namespace too when not root), or None
    when this machine does not let the test make one."""
    base = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--user", "--map-root-user", "--net"]
    prefix = base + ["sh", "-c", setup + ' && exec "$@"', "lily-netns"]
    if not shutil.which("unshare") or not shutil.which("ip"):
        return None
    try:
        done = subprocess.run(prefix + ["true"], stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        return None
    return prefix if done.returncode == 0 else None


def has_default_route():
    """Whether this namespace has a default route, as the game looks for one."""
    try:
        with open("/proc/net/route") as f:
            if any(line.split()[1:2] == ["00000000"] for line in f.readlines()[1:]):
                return True
        with open("/proc/net/ipv6_route") as f:
            return any(line.split()[0] == "0" * 32 and line.split()[1] == "00" for line in f)
    except OSError:
        return False


def start_traced(game, env, prefix=()):
    game.session.env.pop("LILYFLING_TRACK_HOST", None)
    game.session.env.update(env)
    game.session.start_xvfb(game.width, game.height, 24)
    trace = game.session.path("trace")
    game.process = game.session.start(list(prefix) + ["strace", "-f", "-qq", "-e", "trace=network", "-o", trace,
                                                      game.args.program], "game")
    return trace


def end_traced(game):
    """Ends the traced game with SIGTERM, which it answers as a close."""
    children = []
    for task in os.listdir(f"/proc/{game.process.pid}/task"):
        with open(f"/proc/{game.process.pid}/task/{task}/children") as f:
            children += [int(p) for p in f.read().split()]
    check(children, "strace has no child")
    for pid in children:
        os.kill(pid, signal.SIGTERM)
    code = game.wait_exit(20)
    check(code == 0, f"the traced game ended with {code}")


def scenario_no_network(args):
    x_socket = None

    def default(game):
        nonlocal x_socket
        start_traced(game, {})
        game.wait_game_scene()
        end_traced(game)
        display = game.session.env["DISPLAY"].lstrip(":")
        x_socket = f"/tmp/.X11-unix/X{display}"
        calls = traced_calls(game.session.read("trace"))
        check(calls, "strace recorded nothing")
        log = game.log()
        check("No host set for the start-up request.  Nothing sent." in log, "the start-up request was not skipped")
        # Local sockets only: the X connection, and the kernel's device events
        # (SDL hears of a controller plugged in while the game runs through
        # them); no Internet socket, no routing netlink (the network check).
        faults = []
        for call, text in calls:
            local = text.startswith("AF_UNIX") or (text.startswith("AF_NETLINK") and "NETLINK_KOBJECT_UEVENT" in text)
            if call in ("socket", "socketpair") and not local:
                faults.append(f"{call}({text}")
            if call == "connect" and x_socket not in text:
                faults.append(f"{call}({text}")
            if call in ("bind", "sendto") and re.search(r"AF_INET|AF_PACKET|NETLINK_ROUTE", text):
                faults.append(f"{call}({text}")
        check(not faults, "socket calls beyond the X connection:\n" + "\n".join(faults[:10]))
        check(any(call == "connect" and x_socket in text for call, text in calls), "the X connection is not traced")

    e2e.run_game(args, default, start=False)

    def requested(game):
        return any(call == "connect" and "AF_INET" in text and "127.0.0.1" in text
                   for call, text in traced_calls(game.session.read("trace")))

    # With a host set, the request is made where there is a route to the
    # Internet, and not where there is none (the game's network check).
    cases = []
    for setup, online, label in ((WITH_ROUTE, True, "a namespace with a default route"),
                                 (LOOPBACK_ONLY, False, "a namespace with loopback only")):
        prefix = in_namespace(setup)
        if prefix is not None:
            cases.append((prefix, online, label))
    if not cases:
        online = has_default_route()
        cases.append(((), online, "this machine, which has " + ("a" if online else "no") + " default route"))

    for prefix, online, label in cases:
        def with_host(game):
            start_traced(game, {"LILYFLING_TRACK_HOST": "127.0.0.1"}, prefix)
            if online:
                poll(f"{label}: the start-up request's connection to 127.0.0.1 in the trace",
                     lambda: game.alive_or_fail() or requested(game), 30)
                check("Connecting to Host..." in game.log() or "Looking Up Host." in game.log(),
                      f"{label}: the start-up request left no trace in the debug log")
            else:
                # The check comes before the intro: once the Game scene runs,
                # the request would have been made.
                game.wait_game_scene()
                check("No Internet connection." in game.log(),
                      f"{label}: the debug log does not say there is no Internet connection:\n" + game.log()[-1500:])
                check(not requested(game), f"{label}: the start-up request was made without a route")
            end_traced(game)

        e2e.run_game(args, with_host, start=False)
    print("no network: a default start connects only to the X server; with LILYFLING_TRACK_HOST the request is "
          "made in " + " and ".join(f"{label}: {'made' if online else 'not made'}" for _, online, label in cases))


class Account:
    """A throw-away account of this machine for the test: its own home,
    where the fetching stand-in browser keeps what it got."""

    def __init__(self, name, base):
        self.name = name
        self.home = os.path.join(base, name)
        subprocess.run(["useradd", "--no-create-home", "--home-dir", self.home, "--shell", "/usr/sbin/nologin",
                        "--user-group", name], check=True, stdin=subprocess.DEVNULL, capture_output=True)
        record = pwd.getpwnam(name)
        self.uid, self.gid = record.pw_uid, record.pw_gid
        self.port = 10000 + self.uid % 20000
        self.server = f"http://127.0.0.1:{self.port}"
        self.fetched = os.path.join(self.home, "fetched")
        os.makedirs(self.fetched)
        for folder in (self.home, self.fetched):
            os.chown(folder, self.uid, self.gid)
        os.chmod(self.home, 0o700)

    def run(self, bin_dir, *command, timeout=60):
        """A command as this account, in a clean environment of its own."""
        env = ["env", "-i", f"HOME={self.home}", f"PATH={bin_dir}:/usr/bin:/bin", f"LILY_FETCHED={self.fetched}",
               f"LILYFLING_LOG={self.home}/debug.log", f"LILYFLING_SCORES_IDLE_EXIT_SECONDS={IDLE_SECONDS * 6}"]
        return subprocess.run(["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--"] +
                              env + list(command), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)

    def start(self, bin_dir, *command):
        """A program as this account, left running in a session of its own."""
        return subprocess.Popen(["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--",
                                 "env", "-i", f"HOME={self.home}"] + list(command), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def fetches(self):
        return Player.fetches(self)

    def remove(self):
        subprocess.run(["userdel", self.name], stdin=subprocess.DEVNULL, capture_output=True)


def process_uid(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line for line in f if line.startswith("Uid:")).split()[1])


def register(server, name, score, stamp):
    """Registers a game on `server` under `name`, as a browser would."""
    query = urllib.parse.urlencode([("game", "lilyheave"), ("score", score), ("key1", stamp),
                                    ("key2", scorecheck.check(score, stamp)), ("round", 1),
                                    ("roundkey", scorecheck.check(1, stamp))])
    status, page = open_url(f"{server}/pages/scores/setscore.cfm?{query}")
    check(status == 200, f"{server}: the registration page answered {status}:\n{page[:1500]}")
    holder = type("Holder", (), {"server": server})
    post_name(holder, page, name, f"{server}: {name}")


def scenario_two_accounts(args):
    """Two accounts of one machine, each with --scores: each gets its own
    server, run as that account on its own port, with its own table in its
    own home, and sees only its own games; a program of one account on the
    other's port is not used (one line, exit 1, nothing opened)."""
    tools = [shutil.which(t) for t in ("useradd", "userdel", "setpriv")]
    if os.geteuid() != 0 or not all(tools):
        print("two accounts: skipped: making accounts needs root, useradd, userdel and setpriv")
        return
    base = tempfile.mkdtemp(prefix="lily-accounts-")
    os.chmod(base, 0o755)
    bin_dir = os.path.join(base, "bin")
    os.makedirs(bin_dir)
    # The game and its server side by side, where every account may run them.
    for program in (args.program, os.path.join(os.path.dirname(args.program), "lilyfling-scores")):
        shutil.copy(program, bin_dir)
    with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
        f.write(FETCHING_XDG_OPEN)
    os.chmod(base, 0o755)
    for name in os.listdir(bin_dir):
        os.chmod(os.path.join(bin_dir, name), 0o755)
    accounts, squatter = [], None
    try:
        for role in ("a", "b"):
            accounts.append(Account(f"lily{role}{os.getpid()}", base))
        alpha, bravo = accounts
        check(alpha.port != bravo.port, f"the two accounts share port {alpha.port}")
        program = os.path.join(bin_dir, "lilyfling")
        for account, name in ((alpha, "Alpha Frog"), (bravo, "Bravo Frog")):
            result = account.run(bin_dir, program, "--scores")
            check(result.returncode == 0, f"{account.name}: --scores ended with {result.returncode}: "
                  f"{result.stderr!r}")
            poll(f"{account.name}: the stand-in browser's fetch", lambda: account.fetches(), 30)
            check(account.fetches()[0]["args"] == [account.server + "/"],
                  f"{account.name}: --scores opened {account.fetches()[0]['args']}, not its own {account.server}/")
            pids = server_pids(account.port)
            check(len(pids) == 1 and process_uid(pids[0]) == account.uid,
                  f"{account.name}: the server on {account.port} is not one of its own: {pids}")
            table = os.path.join(account.home, ".local", "share", "lilyfling", "scores.sqlite")
            check(os.path.exists(table) and os.stat(table).st_uid == account.uid,
                  f"{account.name}: no table of its own at {table}")
            register(account.server, name, 1250, 4242 + account.uid)
        for account, own, other in ((alpha, "Alpha Frog", "Bravo Frog"), (bravo, "Bravo Frog", "Alpha Frog")):
            result = account.run(bin_dir, program, "--scores")
            check(result.returncode == 0, f"{account.name}: the second --scores ended with {result.returncode}")
            poll(f"{account.name}: the second fetch", lambda: len(account.fetches()) >= 2, 30)
            body = account.fetches()[1]["body"]
            check(own in body and other not in body,
                  f"{account.name}'s table shows {'' if own in body else 'not '}{own} and "
                  f"{'' if other in body else 'not '}{other}")

        # A program of the first account on the second's port: the second
        # account's game does not use it.
        end_servers(bravo.port)
        squatter = alpha.start(bin_dir, os.path.join(bin_dir, "lilyfling-scores"), "--listen",
                               f"127.0.0.1:{bravo.port}", "--db", os.path.join(alpha.home, "squat.sqlite"))
        poll(f"{alpha.name}'s server on {bravo.port} answering", lambda: answers(bravo.server + "/"), 20)
        fetched = len(bravo.fetches())
        result = bravo.run(bin_dir, program, "--scores")
        lines = result.stderr.splitlines()
        check(result.returncode == 1 and len(lines) == 1 and "another account's program" in lines[0] and
              bravo.server in lines[0], f"{bravo.name} with another account on its port: {result.returncode}, "
              f"{result.stderr!r}")
        check(len(bravo.fetches()) == fetched, f"{bravo.name}'s browser was opened on another account's server")
        print(f"two accounts: {alpha.name} on port {alpha.port} and {bravo.name} on port {bravo.port}, each with its "
              f"own server and table, each table with its own game only; another account on the port: {lines[0]!r}")
    finally:
        if squatter and squatter.poll() is None:
            os.killpg(squatter.pid, signal.SIGTERM)
            squatter.wait(timeout=10)
        for account in accounts:
            end_servers(account.port)
            account.remove()
        if args.keep:
            print(f"kept: {base}")
        else:
            shutil.rmtree(base, ignore_errors=True)


# What each fate of a thrown frog scores.
POINTS = {"bullseye": 100, "target": 25, "water": 0, "alligator": 0}
# How soon a proved game must show on the table once its name is given.
PROVED_WITHIN_S = 2.0


def open_bytes(url):
    """(status, bytes, headers) of one GET, without any proxy."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(url, timeout=30) as answer:
            return answer.status, answer.read(), answer.headers
    except urllib.error.HTTPError as error:
        return error.code, error.read(), error.headers


def ranked_rows(table):
    """(name, score, watch link) of each row of the table's ranking."""
    ranking = table.split("<h2>Not proved</h2>")[0]
    return [(html.unescape(name), int(score), html.unescape(link)) for name, score, link in re.findall(
        r'<td class="name">([^<]*)</td><td class="num">(\d+)</td>.*?<a class="watch" href="([^"]+)">', ranking)]


def rgb_of_png(path, folder):
    """The pixels of a PNG as RGB bytes, and its size, through ImageMagick."""
    raw = os.path.join(folder, os.path.basename(path) + ".rgb")
    result = subprocess.run(["convert", path, "-depth", "8", f"rgb:{raw}"], capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, f"convert {path}: {result.stderr}")
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, timeout=60)
    width, height = (int(v) for v in size.stdout.split())
    with open(raw, "rb") as f:
        return f.read(), width, height


def scenario_proved(args):
    check(args.replay_tool, "the proved scenario needs --replay-tool")
    player = Player(args.keep)
    proof = {}
    try:
        def play_and_register(game):
            game.session.env.update(player.environment(game.session.env))
            game.start()
            game.wait_intro_start()
            game.keys("Return")
            field = play.Field(args.bmp_dir, game.origin())
            e2e.check_title_page(game)
            game.keys("space")
            fates = [e2e.throw_frog(game, field, i) for i in range(3)]
            score = sum(POINTS[fate] for fate in fates)
            game.keys("Escape")
            e2e.wait_scene(game, "Exit", 1)
            e2e.check_pad(game, f"{score:05d}", "the end screen's score pad")
            e2e.stage_click(game, endscreen.REGISTER_BUTTON)
            address, page = registration_form(player, 1, "the proved game")
            values = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(address).query))
            check(values.get("score") == str(score), f"the address's score {values.get('score')}, the pad's {score}")
            check(re.fullmatch(r"[0-9a-f]{64}", values.get("proof", "")),
                  f"the address carries no proof: {address}")
            check("Proof: " in game.log() and values["proof"] in game.log(), "the debug log does not name the proof")
            proof.update(values)

            # The replay takes a moment: the form says pending or proved.
            check("Being checked" in page or "Proved:" in page, f"the form says nothing of the proof:\n{page[:1500]}")
            name = "Proved Frog"
            given = time.monotonic()
            post_name(player, page, name, "the proved game")

            def ranked():
                _, table = open_url(player.server + "/")
                rows = [row for row in ranked_rows(table) if row[0] == name]
                return rows[0] if rows else None

            row = poll("the game ranked as proved on the table", ranked, 30, interval=0.05)
            took = time.monotonic() - given
            check(took <= PROVED_WITHIN_S, f"the game was ranked {took:.2f} s after its name, more than "
                  f"{PROVED_WITHIN_S} s")
            check(row[1] == score, f"the table ranks {row[1]}, the end screen showed {score}")
            proof["watch"] = row[2]
            proof["took"] = took
            proof["fates"] = fates
            finish(game)

        run_game(args, play_and_register)

        # The watch link: the recording the game sent, which is the proof.
        status, recording, headers = open_bytes(player.server + proof["watch"])
        check(status == 200 and recording[:2] == b"\x1f\x8b", f"the watch link answered {status}")
        check("attachment" in headers.get("Content-Disposition", ""), "the watch link is no download")
        path = os.path.join(player.dir, "watched.rec.gz")
        with open(path, "wb") as f:
            f.write(recording)

        # lily_replay's last frame of it ...
        expected_png = os.path.join(player.dir, "last.png")
        result = subprocess.run([args.replay_tool, path, "--last-frame", expected_png], capture_output=True, text=True,
                                timeout=120)
        check(result.returncode == 0, f"lily_replay: {result.stderr}")
        check(re.search(rf"^registration: .*&score={proof['score']}&", result.stdout, re.M),
              f"lily_replay of the proof has no registration of {proof['score']}:\n{result.stdout}")
        expected, width, height = rgb_of_png(expected_png, player.dir)

        # ... and the window's, played at its own speed.
        def watch(game):
            game.session.env.update(player.environment(game.session.env))
            game.start()
            output = game.session.path("game.out")
            poll("the replay's end", lambda: game.alive_or_fail() or
                 "the recording has ended" in game.session.read("game.out"), 120, interval=0.2)
            shot = e2e.Screenshot(game.session, game.width, game.height)
            left, top = game.origin()
            wrong = 0
            first = None
            for y in range(height):
                for x in range(width):
                    at = (y * width + x) * 3
                    if shot.pixel(left + x, top + y) != tuple(expected[at:at + 3]):
                        wrong += 1
                        first = first or (x, y)
            check(wrong == 0, f"the window's last frame differs from lily_replay's in {wrong} pixels, "
                  f"the first at stage {first}")
            check("playing " in game.session.read("game.out"), f"no word of the keys: {game.session.read(output)}")
            game.keys("Escape")
            code = game.wait_exit()
            check(code == 0, f"Escape left the replay with {code}")

        e2e.run_game(args, watch, start=False, options=["--window", "--scale", "1", "--replay", path],
                     window=True)
        print(f"proved: {', '.join(proof['fates'])} for {proof['score']} points, the proof "
              f"{proof['proof'][:12]}..., ranked as proved {proof['took']:.2f} s after the name; "
              f"the watch link's recording plays in the window to lily_replay's last frame")
    finally:
        player.close()


SCENARIOS = {
    "proved": scenario_proved,
    "on-demand": scenario_on_demand,
    "two-accounts": scenario_two_accounts,
    "settings": scenario_settings,
    "no-network": scenario_no_network,
}


if __name__ == "__main__":
    sys.exit(e2e.main(SCENARIOS, __doc__))
