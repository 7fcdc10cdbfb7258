#!/usr/bin/env python3
"""End-to-end scenarios: a real program under a private Xvfb server.

Each scenario starts its own Xvfb on a free display, runs the program with
SDL's disk audio driver and the debug log in a temporary folder, drives it
with xdotool and lily_wmclose, and checks screenshots, the program's reports
and the recorded audio. Every wait polls against a deadline. Every process
started here is ended on the way out, whatever happened.

Usage: e2e.py <scenario> --program PATH --wmclose PATH [--bmp-dir DIR] [--click-wav PATH] [--keep]
"""
import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import endscreen
import intro
import loudness
import patterns
import play
import santa
import scaling
import scorecheck
import title


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(what, probe, timeout, interval=0.05):
    """Calls probe until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Session:
    """Owns the temporary folder and every process of one scenario."""

    def __init__(self, keep):
        self.dir = tempfile.mkdtemp(prefix="lily-e2e-")
        self.keep = keep
        self.processes = []
        self.env = dict(os.environ)
        for name in ("DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY"):
            self.env.pop(name, None)
        self.env["SDL_AUDIODRIVER"] = "disk"
        self.env["SDL_DISKAUDIOFILE"] = self.path("audio.raw")
        self.env["LILYFLING_LOG"] = self.path("debug.log")
        # Keep the game's start-up request on this machine.
        self.env["LILYFLING_TRACK_HOST"] = "127.0.0.1"

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self, args, name, env=None):
        out = open(self.path(name + ".out"), "wb")
        err = open(self.path(name + ".err"), "wb")
        process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                   start_new_session=True)
        process.lily_name = name
        self.processes.append(process)
        return process

    def read(self, name, missing=""):
        try:
            with open(self.path(name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return missing

    def start_xvfb(self, width, height, depth, font_path=None, shared_memory=True):
        """shared_memory False: a server without MIT-SHM, as a display on
        another machine is, so pictures travel inside the requests."""
        read_end, write_end = os.pipe()
        args = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
                "-nolisten", "tcp", "-noreset"]
        if font_path:
            args += ["-fp", font_path]
        if not shared_memory:
            args += ["-extension", "MIT-SHM"]
        out = open(self.path("xvfb.err"), "wb")
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=out, pass_fds=(write_end,),
                                   start_new_session=True)
        process.lily_name = "Xvfb"
        self.processes.append(process)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                check(left > 0, "Xvfb did not report its display in 20 s")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 16)
                    check(chunk, "Xvfb ended before reporting its display:\n" + self.read("xvfb.err"))
                    number += chunk
        finally:
            os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        # SDL marks a borderless window only through an atom that a window
        # manager brings into being; there is none here, so make the atom as
        # one would (an atom outlives the property that named it).
        self.x_ok("xprop", "-root", "-f", "_MOTIF_WM_HINTS", "32c", "-set", "_MOTIF_WM_HINTS", "0")
        self.x_ok("xprop", "-root", "-remove", "_MOTIF_WM_HINTS")
        return process

    def x(self, *args, timeout=10):
        """Runs an X client (xdotool, xwininfo, ...) against this display."""
        result = subprocess.run(list(args), env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")

    def x_ok(self, *args, timeout=10):
        code, out, err = self.x(*args, timeout=timeout)
        check(code == 0, f"{' '.join(args)} failed ({code}): {err.strip()}")
        return out

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait(timeout=5)
        if self.keep:
            print(f"kept: {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


def wait_exit(process, timeout):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{process.lily_name} did not end within {timeout} s" + thread_stacks(process.pid))


def thread_stacks(pid):
    """Where a hung program's threads stand, when gdb is at hand."""
    if not shutil.which("gdb"):
        return ""
    try:
        result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return "\n(gdb did not answer)"
    stacks = [l for l in result.stdout.decode("utf-8", "replace").splitlines() if l.startswith(("Thread", "#"))]
    return "\nthreads:\n" + "\n".join(stacks)


# ---------------------------------------------------------------- windows

def viewable_top_windows(session):
    """Ids of the mapped top-level windows (children of the root), topmost first."""
    _, out, _ = session.x("xwininfo", "-root", "-children")
    ids = re.findall(r"^\s+(0x[0-9a-f]+)\s", out, re.M)
    shown = []
    for wid in ids:
        code, info, _ = session.x("xwininfo", "-id", wid)
        if code == 0 and "Map State: IsViewable" in info:
            shown.append(wid)
    return shown


def geometry(session, wid):
    info = session.x_ok("xwininfo", "-id", wid)

    def field(label):
        match = re.search(label + r":\s+(-?\d+)", info)
        check(match, f"xwininfo shows no {label} for {wid}")
        return int(match.group(1))

    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def one_window_at(session, rect, what):
    """The id of the one shown window, once it covers rect = (x, y, w, h)."""
    def one_covering():
        shown = viewable_top_windows(session)
        if len(shown) == 1 and geometry(session, shown[0]) == rect:
            return shown[0]
        return None

    try:
        return poll(what, one_covering, 30)
    except Failure:
        described = [(w, geometry(session, w)) for w in viewable_top_windows(session)]
        raise Failure(f"expected one window at {rect}; shown: {described}")


def check_decorations(session, wid, decorated):
    """What the window asks a window manager for: no decorations in full
    screen, the usual ones in the window mode."""
    props = session.x_ok("xprop", "-id", wid, "_MOTIF_WM_HINTS")
    hints = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", props)
    if decorated:
        if hints:
            flags, _functions, decorations = [int(v, 0) for v in hints.group(1).split(",")[:3]]
            check(not flags & 2 or decorations != 0, f"window {wid} asks for no decorations: {hints.group(1)}")
        return
    check(hints, f"window {wid} has no _MOTIF_WM_HINTS, so a window manager would decorate it:\n{props}")
    flags, _functions, decorations = [int(v, 0) for v in hints.group(1).split(",")[:3]]
    check(flags & 2 and decorations == 0, f"window {wid} asks for decorations: {hints.group(1)}")


def check_one_window(session, rect, caption, decorated):
    """Exactly one window is shown, at rect, decorated or not, with the
    caption, and it takes part in WM_DELETE_WINDOW."""
    what = "one window covering the screen" if not decorated else f"one window at {rect}"
    wid = one_window_at(session, rect, what)
    check_decorations(session, wid, decorated)
    props = session.x_ok("xprop", "-id", wid, "WM_NAME", "WM_PROTOCOLS", "_NET_WM_STATE")
    check(f'WM_NAME(STRING) = "{caption}"' in props or f'WM_NAME(UTF8_STRING) = "{caption}"' in props,
          f"window caption is not {caption!r}:\n{props}")
    check("WM_DELETE_WINDOW" in props, f"window {wid} does not take WM_DELETE_WINDOW:\n{props}")
    # Set before the window was mapped, so that a window manager puts a
    # full-screen window above panels from the start; a window asks for no such thing.
    check(("_NET_WM_STATE_FULLSCREEN" in props) != decorated,
          f"window {wid} {'asks' if decorated else 'does not ask'} to be full screen:\n{props}")
    return wid


def check_one_borderless_window(session, width, height, caption):
    """Exactly one window is shown, it covers the screen and has no decorations."""
    return check_one_window(session, (0, 0, width, height), caption, decorated=False)


ERROR_CAPTION = "Offical Application Error"


def error_box(session):
    """The id of a shown fatal-error box, or None."""
    for wid in viewable_top_windows(session):
        _, props, _ = session.x("xprop", "-id", wid, "WM_NAME")
        if f'"{ERROR_CAPTION}"' in props:
            return wid
    return None


class Screenshot:
    def __init__(self, session, width, height):
        code, _, err = session.x("import", "-window", "root", "-depth", "8", session.path("shot.rgb"), timeout=30)
        check(code == 0, f"screenshot failed: {err.strip()}")
        with open(session.path("shot.rgb"), "rb") as f:
            self.data = f.read()
        check(len(self.data) == width * height * 3, f"screenshot has {len(self.data)} bytes, not {width}x{height}x3")
        self.width = width

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])


def wrong_pixels(shot, expected, tolerance):
    bad = []
    for (x, y), colour in expected:
        got = shot.pixel(x, y)
        if any(abs(a - b) > tolerance for a, b in zip(got, colour)):
            bad.append(f"({x}, {y}) is {got}, expected {colour}")
    return bad


def check_screen(session, width, height, expected, tolerance, label, timeout=15, watch=None):
    """Takes screenshots until the expected pixels show (the program presents
    a moment after it has been asked to), or reports the last difference.
    watch, when given, runs before each screenshot and raises to stop early.
    Returns the time the matching screenshot was begun."""
    deadline = time.monotonic() + timeout
    bad = []
    while True:
        if watch:
            try:
                watch()
            except Failure as failure:
                seen = f"; the last screenshot had {len(bad)} pixels wrong, e.g. " + "; ".join(bad[:3]) if bad else ""
                raise Failure(f"{label}: {failure}{seen}")
        taken = time.monotonic()
        bad = wrong_pixels(Screenshot(session, width, height), expected, tolerance)
        if not bad:
            return taken
        if time.monotonic() >= deadline:
            raise Failure(f"{label}: {len(bad)} of {len(expected)} pixels wrong after {timeout} s, e.g. "
                          + "; ".join(bad[:5]))
        time.sleep(0.1)


# ---------------------------------------------------------------- platform smoke program

class Reports:
    """The smoke program's report file, read as it grows."""

    def __init__(self, session, name):
        self.session = session
        self.name = name

    def lines(self):
        return self.session.read(self.name).splitlines()

    def wait_for(self, what, predicate, timeout=15):
        return poll(what, lambda: next((l for l in self.lines() if predicate(l)), None), timeout)

    def wait_line(self, line, timeout=15):
        return self.wait_for(repr(line), lambda l: l == line, timeout)

    def count(self, line):
        return sum(1 for l in self.lines() if l == line)


def scenario_platform(args, width, height, depth, scale=None, window=False):
    """The smoke program on a screen of width x height: scale None leaves
    the platform its automatic whole factor, which must then be
    `expected_scale`; a scale that does not fit the screen gives way to the
    largest that does."""
    fits = max(1, min(width // 800, height // 600, 4))
    expected_scale = min(scale, fits) if scale else fits
    # The engine sees the screen divided by the scale, no larger than the
    # 800 x 600 stage; the platform centres that client on the screen, and in
    # the window mode the window is the enlarged client, centred too.
    cw, ch = min(800, width // expected_scale), min(600, height // expected_scale)
    s = expected_scale
    at = patterns.Placement(cw, ch, (width - cw * s) // 2, (height - ch * s) // 2, s)
    full_rect = (0, 0, width, height)
    window_rect = (at.left, at.top, cw * s, ch * s)
    session = Session(args.keep)
    try:
        session.start_xvfb(width, height, depth)
        options = ([f"scale={scale}"] if scale else []) + (["window"] if window else [])
        program = session.start([args.program, session.path("reports")] + options, "smoke")
        reports = Reports(session, "reports")
        try:
            reports.wait_line("ready", 30)
        except Failure:
            raise Failure("the smoke program never drew; its stderr:\n" + session.read("smoke.err"))
        check(f"screen {cw} {ch} {depth}" in reports.lines(),
              f"screen not reported as {cw}x{ch}x{depth}: {reports.lines()[:3]}")
        check(f"client {cw} {ch} origin 0 0" in reports.lines(), f"unexpected layout: {reports.lines()[:4]}")
        check("drawn 1 0" in reports.lines(), "copies inside the window must succeed, one wholly outside must fail")
        wid = check_one_window(session, window_rect if window else full_rect, "Lily Heave", decorated=window)

        tolerance = 0 if depth == 24 else 9
        expected = patterns.expected_pixels(at, window_rect if window else full_rect)
        check_screen(session, width, height, expected, tolerance, "after the first copies")

        check_keys(session, reports)
        check_mouse(session, reports, at, window_rect if window else full_rect)

        # Alt+Enter: to the other mode and back, the same window, the client
        # drawn again where it was, and no part of it reported. (Before the
        # exposure below: without a window manager, an unmapped window does
        # not get the keyboard back.)
        before = len(reports.lines())
        modes = [(full_rect, False, "full screen"), (window_rect, True, "the window")]
        for rect, decorated, label in modes if window else reversed(modes):
            paints = reports.count("paint")
            session.x_ok("xdotool", "key", "--clearmodifiers", "alt+Return")
            check(one_window_at(session, rect, f"{label} after Alt+Enter") == wid,
                  f"Alt+Enter to {label} made another window")
            check_decorations(session, wid, decorated)
            poll(f"a Paint report after Alt+Enter to {label}", lambda: reports.count("paint") > paints, 15)
            check_screen(session, width, height, patterns.expected_pixels(at, rect), tolerance,
                         f"after Alt+Enter to {label}")
        keys = [l for l in reports.lines()[before:] if l.startswith(("keydown", "keyup"))]
        check(keys == [], f"Alt+Enter reached the program: {keys}")

        # Exposing the window (unmap, map) repaints it and reports Paint.
        paints = reports.count("paint")
        draws = reports.count("drawn 1 0")
        session.x_ok("xdotool", "windowunmap", "--sync", wid)
        session.x_ok("xdotool", "windowmap", "--sync", wid)
        poll("a Paint report after the window was exposed", lambda: reports.count("paint") > paints, 15)
        poll("the patterns drawn again after Paint", lambda: reports.count("drawn 1 0") > draws, 15)
        check_screen(session, width, height, expected, tolerance, "after the window was exposed")

        finished = reports.wait_for("the sound script to finish", lambda l: l.startswith("audio finished"), 30)
        check(finished == "audio finished, done count 1", f"the short sound must be reported done once: {finished}")

        session.x_ok(args.wmclose, wid)
        code = wait_exit(program, 20)
        lines = reports.lines()
        check("close" in lines, "the close request never reached the program")
        check("loop ended" in lines, "the loop did not end after the close request")
        check(code == 0, f"the smoke program ended with {code}; stderr:\n{session.read('smoke.err')}")
        check_audio(session, reports)
        mode = "window" if window else "full screen"
        print(f"platform on {width}x{height}x{depth}, {mode} at scale {s}: window, copies, input, Alt+Enter, "
              "expose, audio and close all as expected")
    except Failure:
        print("reports of the smoke program:\n" + session.read("reports"), file=sys.stderr)
        raise
    finally:
        session.close()


# The buttons of the smoke program's pad script, as key reports: a shoulder is
# Shift, X is no key, and the d-pad's right still held when the pad is pulled
# out is let go.
PAD_KEYS = ["keydown 32 0", "keyup 32 0", "keydown 27 0", "keyup 27 0", "keydown 13 0", "keyup 13 0",
            "keydown 37 0", "keyup 37 0", "keydown 39 0", "keyup 39 0", "keydown 16 1", "keydown 32 1",
            "keyup 32 1", "keyup 16 0", "keydown 39 0", "keyup 39 0"]


def scenario_platform_controller(args):
    """A game controller plugged in while the loop runs plays at once, its
    buttons reported as the keys they stand for."""
    session = Session(args.keep)
    try:
        session.start_xvfb(1024, 768, 24)
        program = session.start([args.program, session.path("reports"), "controller"], "smoke")
        reports = Reports(session, "reports")
        reports.wait_line("ready", 30)
        check(reports.wait_for("the pad", lambda l: l.startswith("pad attached")) == "pad attached 1",
              "SDL's virtual joystick could not be attached")
        reports.wait_line("pad detached", 30)
        poll("the last key report", lambda: reports.lines()[-1:] == ["keyup 39 0"], 5)
        got = [l for l in reports.lines() if l.startswith(("keydown", "keyup"))]
        check(got == PAD_KEYS, f"controller keys differ:\n got      {got}\n expected {PAD_KEYS}")
        session.x_ok(args.wmclose, one_window_at(session, (0, 0, 1024, 768), "the window"))
        check(wait_exit(program, 20) == 0, "the smoke program did not end with 0")
        print("controller: plugged in while running, every button reported as its key, released when pulled out")
    except Failure:
        print("reports of the smoke program:\n" + session.read("reports"), file=sys.stderr)
        raise
    finally:
        session.close()


def step_of_line(lines, index):
    """The number of the last "step N" report before lines[index]."""
    return next((int(l.split()[1]) for l in reversed(lines[:index]) if l.startswith("step ")), 0)


def steps_seen(reports):
    return step_of_line(reports.lines(), None)


def check_taken_by(reports, report, sent, what):
    """The report (a key or a click) must come before the step after the
    one that was running when it was sent: steps that come one after
    another take the input that came between them. sent: the steps seen
    before and after the input was sent."""
    first, last = sent
    def found():
        lines = reports.lines()
        return next((i for i, l in enumerate(lines) if l == report and step_of_line(lines, i) >= first), None)
    index = poll(f"{what} ({report!r}) to be reported", found, 10)
    taken = step_of_line(reports.lines(), index)
    check(taken <= last + 1, f"{what} was sent by step {last} but handled only after step {taken}")
    return taken


def send_input(session, reports, *command):
    """Runs an xdotool command; returns the steps seen before and after it."""
    before = steps_seen(reports)
    session.x_ok("xdotool", *command)
    return before, steps_seen(reports)


def scenario_platform_overload(args, controller=False):
    """Steps that cost more than their interval, so that the loop never
    sleeps: keys and clicks sent during them, and during a step held up
    on purpose, are handled before the next step, and every step's picture
    reaches the screen in that step. With a controller plugged in during the
    overload, its buttons are read before the next step too."""
    session = Session(args.keep)
    try:
        width, height = 1024, 768
        session.start_xvfb(width, height, 24)
        options = ["scale=1", "overload"] + (["controller"] if controller else [])
        program = session.start([args.program, session.path("reports")] + options, "smoke")
        reports = Reports(session, "reports")
        reports.wait_line("ready", 30)
        poll("steps to run", lambda: steps_seen(reports) >= 3, 15)
        at = patterns.Placement(800, 600, (width - 800) // 2, (height - 600) // 2, 1)
        block = (at.left + 616, at.top + 416)

        # The picture moves on while steps run back to back.
        colours = set()
        def block_colours():
            colours.add(Screenshot(session, width, height).pixel(*block))
            return len(colours) >= 3
        poll("three pictures of the block in a row", block_colours, 15, interval=0.02)

        if controller:
            reports.wait_for("the pad", lambda l: l.startswith("pad attached"), 15)
            reports.wait_line("pad detached", 30)
            key_lines = lambda: [l for l in reports.lines() if l.startswith(("keydown", "keyup"))]
            poll("the key of the button held when the pad was pulled out", lambda: len(key_lines()) >= len(PAD_KEYS), 5)
            lines = reports.lines()
            keys = [l for l in lines if l.startswith(("keydown", "keyup"))]
            check(keys == PAD_KEYS, f"controller keys differ:\n got      {keys}\n expected {PAD_KEYS}")
            # Each key comes in the step that pressed its button (or pulled
            # the pad out), before the next step.
            pressed = None
            for i, line in enumerate(lines):
                if line.startswith(("pad button", "pad detached")):
                    pressed = (line, step_of_line(lines, i + 1))
                elif line.startswith(("keydown", "keyup")):
                    handled = step_of_line(lines, i)
                    check(pressed and handled == pressed[1],
                          f"{pressed[0] if pressed else 'no button'} in step {pressed[1] if pressed else '?'} "
                          f"was reported as {line!r} only after step {handled}")
            print("overload with a controller plugged in: each button read before the next step")
        else:
            # Keys and clicks while steps run back to back.
            for key, report in [("space", "keydown 32 0"), ("Escape", "keydown 27 0"), ("a", "keydown 65 0")]:
                check_taken_by(reports, report, send_input(session, reports, "key", key), f"the key {key} in the overload")
            session.x_ok("xdotool", "mousemove", str(at.left + 400), str(at.top + 300))
            check_taken_by(reports, "mousedown 0 8 400 300", send_input(session, reports, "click", "1"),
                           "a click in the overload")

            # A step held up: the key and the click sent meanwhile come
            # before the step after it. (The click elsewhere, so that it is
            # not taken for the second of a double click.)
            session.x_ok("xdotool", "mousemove", str(at.left + 500), str(at.top + 350))
            open(session.path("reports.hold"), "w").close()
            reports.wait_line("hold begins", 10)
            held = steps_seen(reports)
            session.x_ok("xdotool", "key", "Return")
            session.x_ok("xdotool", "click", "1")
            open(session.path("reports.release"), "w").close()
            reports.wait_line("hold ends", 10)
            check_taken_by(reports, "keydown 13 0", (held, held), "the key sent during the held step")
            check_taken_by(reports, "mousedown 0 8 500 350", (held, held), "the click sent during the held step")
            lines = reports.lines()
            after = lines[lines.index("hold ends") + 1:]
            first_step = next(i for i, l in enumerate(after) if l.startswith("step "))
            check("keydown 13 0" in after[:first_step],
                  f"the key sent during the held step came after the next step: {after[:first_step + 3]}")
            print("overload: keys and clicks handled before the next step, also after a held step; "
                  f"{len(colours)} pictures in a row on the screen")
        session.x_ok(args.wmclose, one_window_at(session, (0, 0, width, height), "the window"))
        check(wait_exit(program, 20) == 0, f"the smoke program did not end with 0: {session.read('smoke.err')}")
    except Failure:
        print("reports of the smoke program (tail):\n" + "\n".join(reports.lines()[-60:]), file=sys.stderr)
        raise
    finally:
        session.close()


# xdotool key names, and the key-down reports they must give: key code, shift state.
KEY_CASES = [
    ("Escape", [(27, 0)]),
    ("a", [(65, 0)]),
    ("z", [(90, 0)]),
    ("5", [(53, 0)]),
    ("0", [(48, 0)]),
    ("shift+a", [(16, 1), (65, 1)]),
    ("Return", [(13, 0)]),
    ("KP_Enter", [(13, 0)]),
    ("shift+Return", [(16, 1), (13, 1)]),
    ("Left", [(37, 0)]),
    ("Up", [(38, 0)]),
    ("Right", [(39, 0)]),
    ("Down", [(40, 0)]),
    ("space", [(32, 0)]),
    ("ctrl+x", [(17, 4), (88, 4)]),
    ("alt+Up", [(18, 2), (38, 2)]),
    ("alt", [(18, 2)]),  # passed on at its release, once it is clear that no Enter follows
    ("F1", [(112, 0)]),
    ("BackSpace", [(8, 0)]),
    ("Tab", [(9, 0)]),
]


def keydowns(reports):
    return [tuple(int(v) for v in l.split()[1:]) for l in reports.lines() if l.startswith("keydown ")]


def check_keys(session, reports):
    expected = []
    for name, downs in KEY_CASES:
        before = len(keydowns(reports))
        session.x_ok("xdotool", "key", "--clearmodifiers", name)
        poll(f"key-down reports for {name}", lambda: len(keydowns(reports)) >= before + len(downs), 10)
        expected += downs
    got = keydowns(reports)
    check(got == expected, f"key-downs differ:\n got      {got}\n expected {expected}")
    # A released modifier no longer counts: Shift's own release reports no Shift.
    check("keyup 16 0" in reports.lines(), "Shift's release should carry an empty shift state")

    # Holding a key repeats its key-down, and every repeat is passed on.
    before = len(keydowns(reports))
    session.x_ok("xdotool", "keydown", "b")
    try:
        poll("repeated key-downs of a held key", lambda: len(keydowns(reports)) >= before + 3, 10)
    finally:
        session.x_ok("xdotool", "keyup", "b")
    check(set(keydowns(reports)[before:]) == {(66, 0)}, "a held B should report only B key-downs")


def check_mouse(session, reports, at, window):
    """Presses and moves reach the program in client pixels: a screen pixel
    anywhere in a block reports that block's client pixel."""
    s = at.scale
    x, y = at.left + 150 * s + s - 1, at.top + 100 * s  # the block's last column
    session.x_ok("xdotool", "mousemove", "--sync", str(x), str(y))
    reports.wait_line("mousemove 0 150 100")
    session.x_ok("xdotool", "click", "1")
    reports.wait_line("mousedown 0 8 150 100")   # left button, ssLeft
    reports.wait_line("mouseup 0 0 150 100")
    # Low on the left: margin on a large screen, part of the client on a small one.
    left, top, width, height = window
    x, y = left + 5, top + height - 68
    cx, cy = at.client(x, y)
    session.x_ok("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3")
    reports.wait_line(f"mousedown 1 16 {cx} {cy}")    # right button, ssRight
    reports.wait_line(f"mouseup 1 0 {cx} {cy}")
    shift_releases = reports.count("keyup 16 0")
    session.x_ok("xdotool", "keydown", "shift", "click", "1", "keyup", "shift")
    reports.wait_line(f"mousedown 0 9 {cx} {cy}")     # ssShift + ssLeft
    # The shift key's release as well, so that what is checked next starts
    # after every report of this click.
    poll("the shift key's release", lambda: reports.count("keyup 16 0") > shift_releases, 15)


def check_audio(session, reports):
    """The disk driver's file: silence, the short buffer whole, silence, part of
    the long buffer (stopped by Reset), then silence again."""
    with open(session.path("audio.raw"), "rb") as f:
        data = f.read()
    shape = re.fullmatch(rb"(\x80+)" + re.escape(patterns.short_sound()) + rb"(\x80+)(\xc0+)(\x80+)", data)
    if not shape:
        runs = [(m.group(0)[:1].hex(), len(m.group(0))) for m in re.finditer(rb"(.)\1*", data, re.S)][:12]
        raise Failure(f"audio output has the wrong shape ({len(data)} bytes); first runs (byte, length): {runs}")
    # Reset came `reset` ms after the long sound started and Close `closed` ms
    # after it: the output must have stopped nearer the first than the second.
    reset = int(reports.wait_for("the Reset report", lambda l: l.startswith("audio reset long after ")).split()[-1])
    closed = int(reports.wait_for("the Close report", lambda l: l.startswith("audio closed long after ")).split()[-1])
    long_played = len(shape.group(3))
    limit = patterns.BYTES_PER_SECOND * (reset + closed) // 2 // 1000
    check(long_played < limit, f"Reset at {reset} ms did not stop the output: {long_played} bytes of the long "
          f"sound played, as much as {closed} ms gives")
    for name in ("audio query 0", "audio open 0", "audio write short 0", "audio write long 0"):
        check(name in reports.lines(), f"missing report {name!r}")


def check_no_display(args, label, smoke):
    """Without DISPLAY the program ends at once with 1 and says why, its
    own line first: with no XDG_RUNTIME_DIR either (a root shell, a build
    box) nothing else speaks before it."""
    session = Session(args.keep)
    try:
        for name in ("XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"):
            session.env.pop(name, None)
        command = [args.program, session.path("reports")] if smoke else [args.program]
        program = session.start(command, "program")
        code = wait_exit(program, 20)
        err = session.read("program.err")
        check(code == 1, f"without a display {label} must end with 1, not {code}")
        check(err.startswith("No display found"), f"without a display {label} must say so on standard error, "
              f"first: {err!r}")
        if smoke:
            check("message box 0" in session.read("reports"), "with no display, ShowMessageBox must answer false")
    finally:
        session.close()


def scenario_platform_no_display(args):
    check_no_display(args, "the smoke program", smoke=True)
    print("no display: clear message, no message box, exit code 1")


def scenario_platform_message_box(args):
    width, height = 1024, 768
    session = Session(args.keep)
    try:
        session.start_xvfb(width, height, 24)
        program = session.start([args.program, session.path("reports"), "message-box"], "smoke")
        reports = Reports(session, "reports")
        reports.wait_line("ready", 30)

        wid = poll("the message box", lambda: error_box(session), 20)
        check(program.poll() is None, "the program went on while its message box was open")
        # xwininfo lists the root's children from the top of the stack down.
        check(viewable_top_windows(session)[0] == wid, "the message box is hidden behind the game's window")
        # The box's one button answers Return.
        session.x_ok("xdotool", "windowfocus", "--sync", wid)
        session.x_ok("xdotool", "key", "Return")
        reports.wait_line("message box 1")
        code = wait_exit(program, 20)
        check(code == 0, f"after the box the smoke program ended with {code}")
        print("message box: shown with its caption on top of the game, closed with Return")
    except Failure:
        print("reports of the smoke program:\n" + session.read("reports"), file=sys.stderr)
        raise
    finally:
        session.close()


# ---------------------------------------------------------------- the game

CHECKPOINTS = ["Beginning of Stage Creation", "Activation of Stage", "Start of Scene Intro"]
MEMORY_REPORT = "-------------- Memory Report ---------------"
CLICK_PLAYED = "StartPlayingSound for Click.wav = 1"
# The intro hides its logos by itself 2,000 ms after it starts. Its start is
# known only to lie after the last look at the debug log that did not yet
# show it; a little is kept back for the time between the start and its line.
INTRO_HIDES_AFTER = 1.8


class Game:
    """One run of the real game on its own screen: starts it, and watches its
    debug log, its window, its fatal-error box and its audio file."""

    def __init__(self, args, width=1024, height=768, options=(), scale=1, window=False, whole=True,
                 shared_memory=True):
        """options: the game's command line; scale and window: what it must
        make of them on this screen; whole: ask for the whole factor when the
        options name no scale; shared_memory: whether the X server offers it."""
        self.args = args
        self.shared_memory = shared_memory
        self.whole = whole
        self.width, self.height = width, height
        self.options = list(options)
        self.scale, self.window_mode = scale, window
        # The stage is the screen divided by the scale, no larger than
        # 800 x 600, and its enlarged picture is centred on the screen, the
        # window included.
        self.stage_size = (min(800, width // scale), min(600, height // scale))
        self.stage_left = (width - self.stage_size[0] * scale) // 2
        self.stage_top = (height - self.stage_size[1] * scale) // 2
        self.session = Session(args.keep)
        self.process = None
        self.intro_started_after = None  # monotonic time, once known

    def start(self):
        self.session.start_xvfb(self.width, self.height, 24, shared_memory=self.shared_memory)
        extensions = self.session.x_ok("xdpyinfo", "-queryExtensions")
        check(("MIT-SHM" in extensions) == self.shared_memory,
              f"the X server {'lacks' if self.shared_memory else 'still offers'} MIT-SHM")
        # The pictures are checked pixel for pixel, so the stage must show in
        # whole blocks: scenarios that do not choose a scale take the whole
        # number that fits (fit and its seams have a module of their own).
        named = any(o.startswith("--scale") for o in self.options)
        scale = ["--scale", "auto"] if self.whole and not named else []
        self.process = self.session.start([self.args.program] + scale + self.options, "game")

    def window_rect(self):
        """The screen rectangle the game's window covers in the window mode."""
        return (self.stage_left, self.stage_top, self.stage_size[0] * self.scale, self.stage_size[1] * self.scale)

    def enlarged(self, points):
        """Samples ((x, y), colour) in stage pixels as the screen shows them:
        each stage pixel a block of scale x scale, checked at both its corners."""
        s, shown = self.scale, []
        for (x, y), colour in points:
            first = (self.stage_left + s * x, self.stage_top + s * y)
            shown += [(first, colour), ((first[0] + s - 1, first[1] + s - 1), colour)]
        return shown

    def screen_point(self, x, y):
        """The middle of stage pixel (x, y)'s block on the screen."""
        return (self.stage_left + self.scale * x + self.scale // 2, self.stage_top + self.scale * y + self.scale // 2)

    def logos(self):
        """The intro's logos as they must show on this screen: the stage is
        centred on a large screen, and on a small one the layout moves them up
        and left by half of what the design exceeds the screen by."""
        origin = (max(0, (self.width - 800) // 2), max(0, (self.height - 600) // 2))
        shift = (max(0, 800 - self.width) // 2, max(0, 600 - self.height) // 2)
        return intro.Logos(self.args.bmp_dir, origin, shift)

    def log(self):
        return self.session.read("debug.log")

    def alive_or_fail(self):
        code = self.process.poll()
        check(code is None, f"the game ended early with {code}; stderr:\n{self.session.read('game.err')}")
        check(not error_box(self.session), f"the game stopped at a fatal error:\n{self.session.read('game.err')}")

    def wait_intro_start(self, timeout=30):
        """Polls the debug log until the intro has started, and keeps the last
        moment it had not: the intro's own timing counts from later than that."""
        def started():
            self.alive_or_fail()
            looked = time.monotonic()
            if "Start of Scene Intro:" in self.log():
                return True
            self.intro_started_after = looked
            return False

        self.intro_started_after = time.monotonic()
        poll("the intro's start in the debug log", started, timeout, interval=0.02)

    def intro_hides_at(self):
        return self.intro_started_after + INTRO_HIDES_AFTER

    def check_screen(self, expected, label, timeout):
        return check_screen(self.session, self.width, self.height, expected, 0, label, timeout,
                            watch=self.alive_or_fail)

    def origin(self):
        """Where stage (0, 0) lies on the screen at scale 1: the stage is
        centred on a large screen and fills a small one."""
        return (self.stage_left, self.stage_top)

    def title(self, frame):
        """The title page (frame 0) or the rules page (1) as this screen must
        show it. On a small screen the page is set down to y 284 before the
        layout moves it and its parts up and left by half the excess."""
        shift = (max(0, 800 - self.width) // 2, max(0, 600 - self.height) // 2)
        lower = 284 - title.read_layout()["TitlePage"][1] if shift != (0, 0) else 0
        return title.Page(self.args.bmp_dir, frame, self.origin(), shift, lower)

    def check_logos_gone(self, logos, label, timeout):
        """Takes screenshots until the logos no longer show: the stage black
        where they were, or, once the Game scene has started half a second
        later, its field drawn there. Returns the time the screenshot was begun."""
        deadline = time.monotonic() + timeout
        while True:
            self.alive_or_fail()
            in_game = "Start of Scene Game:" in self.log()
            taken = time.monotonic()
            shot = Screenshot(self.session, self.width, self.height)
            if not wrong_pixels(shot, logos.gone(), 0):
                return taken
            if in_game and len(wrong_pixels(shot, logos.shown, 0)) > len(logos.shown) // 2:
                return taken
            if time.monotonic() >= deadline:
                raise Failure(f"{label}: the logos still showed after {timeout} s")
            time.sleep(0.05)

    def window(self):
        return check_one_borderless_window(self.session, self.width, self.height, "Lily Heave")

    def keys(self, *names):
        self.session.x_ok("xdotool", "key", "--clearmodifiers", *names)

    def click(self, x, y):
        self.session.x_ok("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def audio(self):
        try:
            with open(self.session.path("audio.raw"), "rb") as f:
                return f.read()
        except FileNotFoundError:  # the audio device opens with the first sound
            return b""

    def wait_exit(self, timeout=20):
        try:
            return wait_exit(self.process, timeout)
        except Failure:
            self.alive_or_fail()  # a fatal error box explains it best
            raise

    def wait_game_scene(self, timeout=30):
        """Polls the debug log until the intro has handed over to the Game scene."""
        def started():
            self.alive_or_fail()
            return "Start of Scene Game:" in self.log()

        poll("the Game scene's start in the debug log", started, timeout, interval=0.02)

    def finish_in_game(self):
        """The intro hands over to the Game scene; a close request from the
        window manager then ends the program with 0."""
        self.wait_game_scene()
        self.session.x_ok(self.args.wmclose, self.window())
        code = self.wait_exit()
        check(code == 0, f"after a close request in the Game scene the game ended with {code}; stderr:\n"
              + self.session.read("game.err"))

    def close(self, failed):
        if failed:
            print("debug log (tail):\n" + self.log()[-3000:], file=sys.stderr)
            print("game stderr:\n" + self.session.read("game.err")[-2000:], file=sys.stderr)
        self.session.close()


def run_game(args, body, width=1024, height=768, start=True, **setup):
    game = Game(args, width, height, **setup)
    failed = True
    try:
        if start:
            game.start()
        body(game)
        failed = False
    finally:
        game.close(failed)


def scenario_game_start(args):
    def body(game):
        def checkpoint_logged():
            game.alive_or_fail()
            log = game.log()
            return "Beginning of Stage Creation" in log and MEMORY_REPORT in log

        poll("the start-up checkpoints in the debug log", checkpoint_logged, 60)
        wid = game.window()
        # The margin around the 800 x 600 stage is the stage's background, black.
        game.check_screen([((0, 0), intro.BLACK), ((game.width - 1, game.height - 1), intro.BLACK)], "the margin", 15)
        # It runs on its own as far as the intro.
        game.check_screen(game.logos().shown, "the intro's logos", 30)
        game.session.x_ok(args.wmclose, wid)
        code = game.wait_exit()
        check(code == 0, f"after a close request the game ended with {code}; stderr:\n{game.session.read('game.err')}")
        print("game: one borderless full-screen window, start-up logged, closed with exit code 0")

    run_game(args, body)


def check_checkpoints(log):
    """Each start-up checkpoint in order, each line followed by a memory report."""
    lines = log.splitlines()
    at = -1
    for name in CHECKPOINTS:
        found = [i for i, line in enumerate(lines) if line == name + ":"]
        check(len(found) == 1, f"the debug log has {len(found)} lines {name + ':'!r}, not one")
        check(found[0] > at, f"{name!r} is logged out of order")
        at = found[0]
        following = lines[at + 1] if at + 1 < len(lines) else "(end of log)"
        check(following == MEMORY_REPORT, f"{name!r} is followed by {following!r}, not the memory report")


def check_no_click(game):
    """The title page that follows the intro has sounds of its own, so look
    for the click itself."""
    check(CLICK_PLAYED not in game.log(), "the click sound was played")
    check(intro.wave_samples(game.args.click_wav) not in game.audio(), "the click's samples reached the audio device")


def scenario_intro_plain(args):
    """Without input: the logos show, go by themselves, and the Game scene
    follows."""
    def body(game):
        logos = game.logos()
        game.wait_intro_start()
        game.check_screen(logos.shown, "the intro's logos", 30)
        game.check_logos_gone(logos, "the stage without the logos", 20)
        # That screenshot was complete by now, so the logos went before now.
        gone_by = time.monotonic()
        check(gone_by >= game.intro_hides_at(),
              f"the logos were gone within {gone_by - game.intro_started_after:.2f} s of the intro's start")
        game.finish_in_game()
        check_checkpoints(game.log())
        check_no_click(game)
        print("intro without input: logos shown centred, gone by themselves, checkpoints logged, "
              "then the Game scene")

    run_game(args, body)


def check_click_hides_logos(game, logos, act, label):
    """act (Enter, a click) while the logos show: the click sound plays whole and
    unchanged, and the logos go at once, before the intro's own timer."""
    game.wait_intro_start()
    game.check_screen(logos.shown, "the intro's logos", 30)
    act()
    acted = time.monotonic()
    gone = game.check_logos_gone(logos, f"the stage after {label}", 20)
    check(gone < game.intro_hides_at(),
          f"the logos were seen gone only {gone - acted:.2f} s after {label}, when the intro hides them "
          "by itself anyway")
    poll("the click sound in the debug log", lambda: CLICK_PLAYED in game.log(), 20)
    # SdlWaveOut opens the device in the wave's own format (8-bit mono,
    # 11025 Hz) allowing SDL no changes, and the disk driver writes what the
    # device plays, so the file holds the samples unchanged among silence.
    # The title page's own sounds may follow it.
    samples = intro.wave_samples(game.args.click_wav)
    poll("the click's samples in the audio file", lambda: samples in game.audio(), 20)
    audio = game.audio()
    check(audio[:audio.find(samples)].strip(b"\x80") == b"" and audio.count(samples) == 1,
          f"the click is not the first sound, whole, and only once ({len(audio)} bytes)")


def scenario_intro_enter(args):
    def body(game):
        logos = game.logos()
        check_click_hides_logos(game, logos, lambda: game.keys("Return"), "Enter")
        game.finish_in_game()
        print("intro, Enter: click played, logos gone at once, then the Game scene")

    run_game(args, body)


def scenario_intro_click(args, logo):
    """A click on one logo (0 the large one, 1 the ribbon) acts as Enter."""
    def body(game):
        logos = game.logos()
        x, y = logos.centres[logo]
        check_click_hides_logos(game, logos, lambda: game.click(x, y), f"a click at ({x}, {y})")
        game.finish_in_game()
        print(f"intro, click on {intro.LOGOS[logo][0]}: click played, logos gone at once")

    run_game(args, body)


def scenario_intro_click_empty(args):
    """Clicks on the empty stage and on the margin do nothing: the logos stay,
    no sound plays, and the intro runs its course."""
    def body(game):
        logos = game.logos()
        game.wait_intro_start()
        game.check_screen(logos.shown, "the intro's logos", 30)
        clicked = time.monotonic()
        game.click(112 + 100, 84 + 500)  # empty stage
        game.click(20, 20)  # margin
        # A click is taken in the next frame (33 ms); look for a while after.
        while True:
            taken = time.monotonic()
            bad = wrong_pixels(Screenshot(game.session, game.width, game.height), logos.shown, 0)
            check(taken < game.intro_hides_at(), "too slow to tell: the intro's own timer came before the check")
            check(not bad, f"{taken - clicked:.2f} s after clicks on the empty stage the logos changed, e.g. {bad[:3]}")
            if taken >= clicked + 0.3:
                break
            time.sleep(0.05)
        game.check_logos_gone(logos, "the stage without the logos", 20)
        game.finish_in_game()
        # The press on the empty stage stays recorded into the Game scene,
        # which takes it as a click on its background; the intro made no sound.
        intro_log = game.log().split("Start of Scene Game:")[0]
        check(CLICK_PLAYED not in intro_log, "the click sound was played in the intro")
        print("intro, clicks beside the logos: nothing happened, the intro ran its course")

    run_game(args, body)


def escape_at_once(game):
    game.window()
    game.keys("Escape")


def escape_with_logos(game):
    game.check_screen(game.logos().shown, "the intro's logos", 30)
    game.keys("Escape")


def escape_after_enter(game):
    game.check_screen(game.logos().shown, "the intro's logos", 30)
    # Enter hides the logos and gives the intro half a second more; Escape
    # follows within it.
    game.keys("Return", "Escape")
    poll("the click sound in the debug log", lambda: CLICK_PLAYED in game.log(), 20)


ESCAPE_MOMENTS = {
    "at-once": (escape_at_once, "as soon as the window shows"),
    "logos": (escape_with_logos, "while the logos show"),
    "after-enter": (escape_after_enter, "after Enter hid the logos"),
}


def scenario_intro_escape(args, moment):
    act, label = ESCAPE_MOMENTS[moment]

    def body(game):
        act(game)
        code = game.wait_exit()
        check(code == 0, f"Escape {label} ended the game with {code}, not 0")
        check(ERROR_CAPTION not in game.session.read("game.err"), "Escape ended the game through a fatal error")
        print(f"intro, Escape {label}: exit code 0")

    run_game(args, body)


def scenario_intro_small_screen(args):
    """On 640 x 480 the stage is the whole window and the logos move up and
    left by half the excess (80, 60)."""
    def body(game):
        logos = game.logos()
        for left, top, right, bottom in logos.rects:
            check(0 <= left and 0 <= top and right <= game.width and bottom <= game.height,
                  f"a logo at {(left, top, right, bottom)} would not be inside the window")
        game.window()
        game.check_screen(logos.shown, "the intro's logos moved by (-80, -60)", 30)
        game.keys("Escape")
        code = game.wait_exit()
        check(code == 0, f"Escape ended the game with {code}, not 0")
        print("intro on 640x480: logos moved up and left by (80, 60), inside the window")

    run_game(args, body, 640, 480)


def check_title_page(game):
    page = game.title(0)
    game.wait_game_scene()
    game.check_screen(page.shown, "the title page after the intro", 30)
    return page


def turn_title_page(game, page, key, label):
    """Presses key on the title page and waits until the page has gone."""
    game.keys(key)

    def turned():
        game.alive_or_fail()
        shot = Screenshot(game.session, game.width, game.height)
        return len(wrong_pixels(shot, page.shown, 0)) > len(page.shown) // 2

    poll(label, turned, 15)


def scenario_title_page(args):
    """After the intro the title page stands where the layout puts it; the
    pupils follow the pointer; Rules shows the rules page and OK returns."""
    def body(game):
        page = check_title_page(game)
        _, eye_y = page.centre_of("RightEye")
        # Far right and far left of both eyes, on their level. The lids shut
        # now and then, so each look is polled for.
        game.session.x_ok("xdotool", "mousemove", "--sync", str(game.width - 5), str(eye_y))
        game.check_screen(page.pupils(title.PUPIL_TRAVEL, 0), "the pupils looking right", 15)
        game.session.x_ok("xdotool", "mousemove", "--sync", "5", str(eye_y))
        game.check_screen(page.pupils(-title.PUPIL_TRAVEL, 0), "the pupils looking left", 15)

        game.click(*page.centre_of("TitleRules"))
        game.check_screen(game.title(1).shown, "the rules page", 15)
        game.click(*page.centre_of("OkButton"))
        game.check_screen(page.shown, "the title page after OK", 15)
        check("Start of Scene Exit:" not in game.log(), "the title page left for the end screen")
        game.session.x_ok(args.wmclose, game.window())
        code = game.wait_exit()
        check(code == 0, f"after a close request the game ended with {code}")
        print("title page: shown where the layout puts it, pupils look right and left, rules and back with OK")

    run_game(args, body)


def scenario_title_escape(args):
    """Escape on the title page turns it, like any key, instead of leaving;
    the next Escape, in play, leaves for the end screen."""
    def body(game):
        page = check_title_page(game)
        turn_title_page(game, page, "Escape", "the title page turned by Escape")
        poll("the click sound in the debug log", lambda: CLICK_PLAYED in game.log(), 15)
        check("Start of Scene Exit:" not in game.log(), "Escape on the title page left for the end screen")
        game.keys("Escape")
        poll("the end screen after Escape in play", lambda: game.alive_or_fail() or "Start of Scene Exit:" in game.log(),
             15)
        check(game.log().count("Start of Scene Exit:") == 1, "the end screen started more than once")
        game.keys("Escape")
        code = game.wait_exit()
        check(code == 0, f"Escape on the end screen ended the game with {code}")
        print("title page, Escape: the page turned with a click and play began; Escape in play left")

    run_game(args, body)


def scenario_title_small_screen(args):
    """On 640 x 480 the title page and its parts move together and stay on the screen."""
    def body(game):
        page = check_title_page(game)
        for point, _ in page.shown:
            check(0 <= point[0] < game.width and 0 <= point[1] < game.height,
                  f"a point of the title page at {point} lies off the screen")
        game.click(*page.centre_of("TitleRules"))
        game.check_screen(game.title(1).shown, "the rules page", 15)
        game.keys("Escape")  # any key: back to the title
        game.check_screen(page.shown, "the title page after a key on the rules", 15)
        game.session.x_ok(args.wmclose, game.window())
        code = game.wait_exit()
        check(code == 0, f"after a close request the game ended with {code}")
        print("title page on 640x480: page and parts moved together, rules and back")

    run_game(args, body, 640, 480)

# ---------------------------------------------------------------- play

def sound_count(game, name):
    return game.log().count(f"StartPlayingSound for {name} = 1")


def throw_frog(game, field, index, aim=None):
    """Waits for frog `index` (from 0) to come onto the catapult, throws it
    with Space while the slider runs, reads the power from where the slider
    stopped, and checks the frog's fate and its icon against what that power
    gives. Returns the fate. aim "top" or "bottom": throw as the slider turns
    at that end of the gauge, for a frog into the alligator or the pond."""
    def slider_running():
        game.alive_or_fail()
        first = field.slider_y(Screenshot(game.session, game.width, game.height))
        taken = time.monotonic()
        second = field.slider_y(Screenshot(game.session, game.width, game.height))
        if first == second or first is None or second is None:
            return None
        return second, second < first, (taken + time.monotonic()) / 2

    # The slider runs once the frog has hopped onto the catapult. Each frog
    # waits a little longer, so the throws come at different heights; an aimed
    # one waits for its end of the gauge, which the strongest or the weakest
    # throws surround for some 400 ms either side.
    y, rising, seen = poll(f"frog {index + 1} on the catapult with the slider running", slider_running, 20)
    if aim:
        time.sleep(max(0.0, field.slider_ms_to(y, rising, aim) / 1000 - (time.monotonic() - seen)))
    else:
        time.sleep(0.05 + 0.11 * index)
    before = {name: sound_count(game, name) for name, _ in play.FATES.values()}
    game.keys("space")

    # The slider stands still from the throw until the next frog's hop; while
    # it runs it moves 6 pixels every 30 ms, so two screenshots never agree.
    def slider_stopped():
        game.alive_or_fail()
        first = field.slider_y(Screenshot(game.session, game.width, game.height))
        second = field.slider_y(Screenshot(game.session, game.width, game.height))
        return first if first is not None and first == second else None

    y = poll(f"the slider standing still after frog {index + 1}'s throw", slider_stopped, 10)
    power = field.power(y)
    vx = field.speed(power)
    x = field.landing(vx)
    fate = field.fate(x)
    sound, icon = play.FATES[fate]
    game.check_screen(field.icon(index, icon), f"frog {index + 1}'s icon {icon} (slider at {y}, power {power}, "
                      f"speed {vx}, down at x {x}: {fate})", 15)
    check(sound_count(game, sound) > before[sound],
          f"frog {index + 1} (power {power}, down at x {x}) should have come to {fate}, but no {sound} was played")
    return fate


# The hover over a button, and the sounds of a round that a player must hear
# above it: the first frog is aimed into the pond, the second into the
# alligator's jaws, and the spikes slide out as the round begins.
AIMS = {0: "bottom", 1: "top"}
HOVER_SOUND = "roll6.wav"
ABOVE_THE_HOVER = ("splash.wav", "Alligator.wav", "Spikes.wav")
ABOVE_BY_LU = 3.0


def point_until_heard(game, point, samples, timeout=20):
    """Moves the pointer onto point from off the stage until the audio file
    holds one more whole copy of the hover's samples: a blink or twitch of
    the title page, which comes first, may refuse or cut it."""
    deadline = time.monotonic() + timeout
    while True:
        heard = game.audio().count(samples)
        game.session.x_ok("xdotool", "mousemove", "--sync", "1", "1")
        game.session.x_ok("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]))
        end = min(deadline, time.monotonic() + 1.5)
        while time.monotonic() < end:
            game.alive_or_fail()
            if game.audio().count(samples) > heard:
                return
            time.sleep(0.05)
        if time.monotonic() >= deadline:
            raise Failure(f"pointing at the button for {timeout} s, its hover was never heard whole")


def heard_level(game, sound_dir, name):
    """(loudness in LUFS, RMS in dBFS) of the first whole playing of a sound in
    the audio file: the stretch a player heard while it played."""
    samples = intro.wave_samples(os.path.join(sound_dir, name))

    def whole():
        audio = game.audio()
        return audio if samples in audio else None

    audio = poll(f"{name} heard whole in the audio file", whole, 10)
    at = audio.find(samples)
    heard = audio[at:at + len(samples)]
    return loudness.loudness(heard), loudness.rms_db(heard)


def check_round_above_the_hover(game, sound_dir):
    hover = heard_level(game, sound_dir, HOVER_SOUND)
    levels = []
    for name in ABOVE_THE_HOVER:
        lufs, rms = heard_level(game, sound_dir, name)
        check(lufs >= hover[0] + ABOVE_BY_LU and rms > hover[1],
              f"{name} ({lufs:.1f} LUFS, {rms:.1f} dB RMS) should sound at least {ABOVE_BY_LU} LU louder than "
              f"the hover over a button ({hover[0]:.1f} LUFS, {hover[1]:.1f} dB RMS)")
        levels.append(f"{name} {lufs:.1f}")
    return f"{', '.join(levels)} LUFS above the hover's {hover[0]:.1f}"


def scenario_play_round(args, shared_memory=True):
    """Out of the title page with Space, after pointing at a button; ten
    frogs thrown with Space as a player throws them, each checked against
    the power the slider stopped at; the round's sign, and past it. In the
    round's recorded audio the splash, the bite and the spikes sound louder
    than the hover over the button. Without shared memory the pictures
    reach the X server inside the requests."""
    def body(game):
        field = play.Field(args.bmp_dir, game.origin())
        page = check_title_page(game)
        point_until_heard(game, page.centre_of("TitleRules"),
                          intro.wave_samples(os.path.join(args.sound_dir, HOVER_SOUND)))
        game.session.x_ok("xdotool", "mousemove", "--sync", "1", "1")
        game.keys("space")
        fates = [throw_frog(game, field, i, AIMS.get(i)) for i in range(10)]
        for aimed, fate in (("water", fates[0]), ("alligator", fates[1])):
            check(fate == aimed, f"a frog aimed into the {aimed} came to {fate}")
        next_round = fates.count("bullseye") >= 2
        game.check_screen(field.sign(next_round), "the round's sign", 15)
        check(sound_count(game, "GameOvr.wav" if next_round else "Buzzer.wav") == 1, "the sign's sound")
        heard = check_round_above_the_hover(game, args.sound_dir)
        # The sign waits for a key.
        time.sleep(1)
        game.check_screen(field.sign(next_round), "the round's sign a second later", 5)
        game.keys("space")
        if next_round:
            waiting = [p for i in range(10) for p in field.icon(i, "FrogIconWait")]
            game.check_screen(waiting, "the next round's icons, all waiting", 15)
            check("Start of Scene Exit:" not in game.log(), "the round with two bull's-eyes ended the game")
        else:
            poll("the end screen after the sign", lambda: game.alive_or_fail() or "Start of Scene Exit:" in game.log(),
                 15)
        game.session.x_ok(args.wmclose, game.window())
        code = game.wait_exit()
        check(code == 0, f"after a close request the game ended with {code}")
        print(f"a round played: {', '.join(fates)}; the sign for {'the next round' if next_round else 'game over'} "
              f"and past it{'' if shared_memory else ', on an X server without shared memory'}; heard: {heard}")

    run_game(args, body, shared_memory=shared_memory)


def scenario_title_scaled(args):
    """On 2560 x 1440 the game picks scale 2 by itself: the title page is
    the packed picture enlarged twice, every pixel of it; the pupils follow
    the pointer, and the buttons answer clicks at their enlarged places."""
    def body(game):
        game.window()
        game.wait_game_scene()
        page = title.Page(args.bmp_dir, 0, (0, 0), step=1)
        game.check_screen(game.enlarged(page.shown), "the title page enlarged twice", 30)
        game.check_screen([((0, 0), intro.BLACK), ((game.width - 1, game.height - 1), intro.BLACK)], "the margin", 5)
        _, eye_y = page.centre_of("RightEye")
        _, screen_y = game.screen_point(0, eye_y)
        game.session.x_ok("xdotool", "mousemove", "--sync", str(game.width - 5), str(screen_y))
        game.check_screen(game.enlarged(page.pupils(title.PUPIL_TRAVEL, 0)), "the pupils looking right", 15)
        game.click(*game.screen_point(*page.centre_of("TitleRules")))
        game.check_screen(game.enlarged(title.Page(args.bmp_dir, 1, (0, 0)).shown), "the rules page enlarged", 15)
        game.click(*game.screen_point(*page.centre_of("OkButton")))
        game.check_screen(game.enlarged(title.Page(args.bmp_dir, 0, (0, 0)).shown), "the title page after OK", 15)
        game.session.x_ok(args.wmclose, game.window())
        code = game.wait_exit()
        check(code == 0, f"after a close request the game ended with {code}")
        print("title page at scale 2 on 2560x1440: the packed page enlarged twice, pupils and buttons at their "
              "enlarged places")

    run_game(args, body, 2560, 1440, scale=2)


def scenario_game_window(args):
    """--window --scale 1 on 2560 x 1440: a decorated 800 x 600 window in the
    middle; the title page and its buttons in it; Alt+Enter to full screen
    and back leaves the page where it was (no key reached it: any key turns
    it); the window manager's close ends the game with 0."""
    def body(game):
        rect = game.window_rect()
        check(rect == (880, 420, 800, 600), f"the window should be 800 x 600 in the middle, not {rect}")
        wid = check_one_window(game.session, rect, "Lily Heave", decorated=True)
        page = check_title_page(game)
        for target, decorated, label in (((0, 0, game.width, game.height), False, "full screen"),
                                         (rect, True, "the window")):
            game.keys("alt+Return")
            check(one_window_at(game.session, target, f"{label} after Alt+Enter") == wid,
                  f"Alt+Enter to {label} made another window")
            check_decorations(game.session, wid, decorated)
            game.check_screen(page.shown, f"the title page, unturned, in {label}", 15)
        game.click(*page.centre_of("TitleRules"))
        game.check_screen(game.title(1).shown, "the rules page in the window", 15)
        game.session.x_ok(args.wmclose, wid)
        code = game.wait_exit()
        check(code == 0, f"closed by the window manager, the game ended with {code}")
        print("--window: a decorated 800 x 600 window at scale 1, Alt+Enter there and back without turning the "
              "title page, buttons work, closed with exit code 0")

    run_game(args, body, 2560, 1440, options=["--window", "--scale", "1"], window=True)


SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON_SIZES = [16, 24, 32, 48, 64, 128]


def window_icons(session, wid):
    """{size: [0xAARRGGBB, ...]} of the window's _NET_WM_ICON."""
    out = session.x_ok("xprop", "-id", wid, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    check("=" in out, f"the window has no _NET_WM_ICON: {out.strip()}")
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[:2]
        check(width == height and len(values) >= 2 + width * height, f"a broken icon list at {width} x {height}")
        icons[width] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def svg_pixels(path, size, session):
    """The SVG drawn at size x size by librsvg, as 0xAARRGGBB numbers."""
    png = session.path(f"icon-{size}.png")
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, path], check=True)
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2] for i in range(0, len(rgba), 4)]


def scenario_window_icon(args):
    """The window shows the package's frog icon (_NET_WM_ICON, drawn into
    the game at build time at the sizes panels use), and its WM_CLASS is the
    StartupWMClass of the package's desktop entry."""
    def body(game):
        wid = check_one_window(game.session, game.window_rect(), "Lily Heave", decorated=True)
        props = game.session.x_ok("xprop", "-id", wid, "WM_CLASS")
        match = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', props)
        check(match, f"the window has no WM_CLASS: {props.strip()}")
        with open(os.path.join(SOURCE_DIR, "packaging", "lilyfling.desktop")) as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M)
        check(wm_class and wm_class.group(1) == match.group(2),
              f"the desktop entry's StartupWMClass ({wm_class and wm_class.group(1)}) is not the window's class "
              f"{match.group(2)!r}")
        icons = window_icons(game.session, wid)
        check(sorted(icons) == ICON_SIZES, f"the icon comes at {sorted(icons)}, not {ICON_SIZES}")
        svg = os.path.join(SOURCE_DIR, "assets", "pictures", "FrogIconAlive.svg")
        for size in (16, 64):
            expected = svg_pixels(svg, size, game.session)
            bad = 0
            for got, want in zip(icons[size], expected):
                channels = [(got >> s & 255, want >> s & 255) for s in (24, 16, 8, 0)]
                alpha = max(channels[0])
                # A pixel's colour counts as far as it shows.
                if any(abs(a - b) > (3 if shift == 0 or alpha > 128 else 40)
                       for shift, (a, b) in enumerate(channels)):
                    bad += 1
            check(bad <= size * size // 100, f"the {size} x {size} icon differs from the frog icon in {bad} pixels")
        game.session.x_ok(args.wmclose, wid)
        check(game.wait_exit() == 0, "the game did not end with 0 on a close request")
        print(f"window icon: the frog icon at {', '.join(map(str, ICON_SIZES))} pixels, as librsvg draws "
              f"{os.path.basename(svg)}; WM_CLASS {match.group(1)!r}, {match.group(2)!r} as the desktop entry says")

    run_game(args, body, options=["--window", "--scale", "1"], window=True)


# (arguments, exit code, text on standard output, text on standard error)
COMMAND_LINES = [
    (["--version"], 0, "lilyfling ", ""),
    (["--help"], 0, "Usage: lilyfling ", ""),
    (["--scale", "5"], 2, "", "lilyfling: invalid value '5' for option '--scale'"),
    (["--scale"], 2, "", "lilyfling: option '--scale' needs a value"),
    (["--fast"], 2, "", "lilyfling: unknown option '--fast'"),
    (["play"], 2, "", "lilyfling: unexpected argument 'play'"),
]


def scenario_command_line(args):
    """The real program answers its command line before it looks for a
    display: help and version on standard output with 0; a fault in one
    line naming the option, then the usage line, on standard error with 2."""
    session = Session(args.keep)
    try:
        for arguments, code, out, err in COMMAND_LINES:
            result = subprocess.run([args.program] + arguments, env=session.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=20)
            label = " ".join(arguments)
            check(result.returncode == code, f"{label}: exit code {result.returncode}, not {code}")
            check(result.stdout.startswith(out) if out else result.stdout == "",
                  f"{label}: standard output {result.stdout!r}")
            if err:
                lines = result.stderr.splitlines()
                check(len(lines) == 2 and lines[0].startswith(err) and lines[1].startswith("Usage: lilyfling "),
                      f"{label}: standard error {result.stderr!r}")
            else:
                check(result.stderr == "", f"{label}: standard error {result.stderr!r}")
        print("command line: help, version and every kind of fault answered without a display")
    finally:
        session.close()


def scenario_game_no_display(args):
    check_no_display(args, "the game", smoke=False)
    print("game without a display: clear message and exit code 1")


# ---------------------------------------------------------------- fatal errors and signals

# An 8-bit (PseudoColor) screen is one the game refuses at once, before any
# scene: a fatal error that needs no game data and no timing.
LOW_COLOUR_ERROR = "Your Desktop must be set to 256 (8 bpp)\n or more colors to enjoy this program."


def start_low_colour_game(session, font_path=None):
    session.start_xvfb(1024, 768, 8, font_path)
    return session.start([session.args.program], "game")


def check_low_colour_message(session):
    err = session.read("game.err")
    check(f"{ERROR_CAPTION}: {LOW_COLOUR_ERROR}" in err, f"the fatal message is not on standard error: {err!r}")


def scenario_fatal_without_core_fonts(args):
    """SDL's X11 message box needs the X core fonts. On a server whose font
    path holds none (only the server's built-in cursor and fixed fonts are
    left, which the box cannot use) the fatal path still ends at once, with
    1 and the message on standard error."""
    session = Session(args.keep)
    session.args = args
    try:
        fonts = session.path("no-fonts")
        os.mkdir(fonts)
        program = start_low_colour_game(session, fonts)
        code = wait_exit(program, 20)
        check(code == 1, f"on a display without core fonts the fatal error ended the game with {code}, not 1")
        check_low_colour_message(session)
        check(not error_box(session), "an error box is still on the screen")
        print("fatal error without X core fonts: no box, the message on standard error, exit code 1 at once")
    finally:
        session.close()


def scenario_fatal_box_signal(args, signal_number):
    """A logout or a kill while the fatal box is up ends the game at once with
    1, and takes the box with it."""
    name = signal.Signals(signal_number).name
    session = Session(args.keep)
    session.args = args
    try:
        program = start_low_colour_game(session)
        poll("the fatal error box", lambda: error_box(session), 30)
        check(program.poll() is None, "the game ended while its fatal error box was open")
        check_low_colour_message(session)
        os.kill(program.pid, signal_number)  # the game alone, not its process group
        code = wait_exit(program, 10)
        check(code == 1, f"{name} during the fatal box ended the game with {code}, not 1")
        poll("the fatal error box to go", lambda: not error_box(session), 10)
        print(f"{name} while the fatal box is up: exit code 1 at once, the box gone")
    finally:
        session.close()


def scenario_game_signal(args, signal_number):
    """SIGTERM or SIGINT while the game runs ends it at once, as a close
    request does, with 0."""
    name = signal.Signals(signal_number).name

    def body(game):
        game.wait_intro_start()
        game.window()
        os.kill(game.process.pid, signal_number)
        code = game.wait_exit(10)
        check(code == 0, f"{name} ended the running game with {code}, not 0")
        check(ERROR_CAPTION not in game.session.read("game.err"), f"{name} ended the game through a fatal error")
        print(f"{name} while the game runs: exit code 0 at once")

    run_game(args, body)


# ---------------------------------------------------------------- after a game

def scene_starts(game, name):
    return game.log().count(f"Start of Scene {name}:")


def wait_scene(game, name, starts):
    """Waits until the debug log shows the scene's start number `starts`."""
    poll(f"start {starts} of the scene {name} in the debug log",
         lambda: game.alive_or_fail() or scene_starts(game, name) >= starts, 30, interval=0.02)


def stage_click(game, point):
    x, y = game.origin()
    _, here, _ = game.session.x("xdotool", "getmouselocation", "--shell")
    if f"X={x + point[0]}\nY={y + point[1]}\n" in here:
        # mousemove --sync would wait for a move that never comes.
        game.session.x_ok("xdotool", "click", "1")
    else:
        game.click(x + point[0], y + point[1])


def check_pad(game, digits, label):
    """The score pad shows Score.bmp with `digits` on it."""
    problems = []

    def right():
        nonlocal problems
        game.alive_or_fail()
        problems, _ = endscreen.pad_problems(Screenshot(game.session, game.width, game.height), game.args.bmp_dir,
                                             game.origin(), digits)
        return not problems

    try:
        poll(label, right, 15, interval=0.1)
    except Failure:
        raise Failure(f"{label}: " + "; ".join(problems[:5]))


def check_registration(game, record, runs, score, round_number):
    """The stand-in browser has run `runs` times, the last time with the one
    address that registers this game: checked piece by piece, the checks
    computed here from the stamp the address carries."""
    poll(f"run {runs} of the stand-in xdg-open", lambda: len(endscreen.recorded_runs(record)) >= runs, 20)
    arguments = endscreen.recorded_runs(record)[runs - 1]
    check(len(arguments) == 1, f"xdg-open got {len(arguments)} arguments, not the address alone: {arguments}")
    base, pieces = endscreen.address_pieces(arguments[0])
    # A score server that answers already is used as it is.
    check(base == game.score_server + "/pages/scores/setscore.cfm", f"the address's base is {base}")
    check(f"Score server at {game.score_server[len('http://'):]}: the score server answers." in game.log(),
          "the game did not find the running score server answering")
    keys = [key for key, _ in pieces]
    check(keys == ["game", "score", "key1", "key2", "round", "roundkey"], f"the address's keys are {keys}")
    values = dict(pieces)
    check(values["game"] == "lilyheave", f"game={values['game']}")
    check(values["score"] == str(score), f"score={values['score']}, not {score}")
    check(values["round"] == str(round_number), f"round={values['round']}, not {round_number}")
    stamp = values["key1"]
    check(stamp.isdigit() and not stamp.startswith("0") and 0 < int(stamp) < 1000000,
          f"key1={stamp} is not a stamp of at most six digits")
    for key, value in (("key2", score), ("roundkey", round_number)):
        due = scorecheck.check(value, int(stamp))
        check(values[key] == str(due), f"{key}={values[key]}, the check of {value} and {stamp} is {due}")
    return arguments[0]


def start_with_stand_in_browser(game):
    """Starts the game with a stand-in xdg-open first on PATH and a stand-in
    score server; returns the file where the browser records its runs."""
    record = game.session.path("browser-runs")
    endscreen.write_stand_in_browser(game.session.path("bin"), record)
    game.session.env["PATH"] = game.session.path("bin") + os.pathsep + game.session.env.get("PATH", "")
    # A score server that answers, so that the game starts none of its own.
    game.score_server = endscreen.StandInScoreServer().address
    game.session.env["LILYFLING_SCORE_SERVER"] = game.score_server
    game.start()
    return record


def leave_title_page(game):
    """The first game of a run opens on the title page: leave it with its
    exit button."""
    wait_scene(game, "Game", 1)
    game.check_screen(endscreen.picture(game.args.bmp_dir, *endscreen.TITLE_EXIT, game.origin(), over_black=False),
                      "the title page's exit button", 15)
    stage_click(game, endscreen.TITLE_EXIT[1:3])


def play_again(game):
    """The play button starts a new game straight into play: no title page,
    the play field's Quit button up."""
    stage_click(game, endscreen.PLAY_BUTTON)
    wait_scene(game, "Game", 2)
    game.check_screen(endscreen.picture(game.args.bmp_dir, *endscreen.QUIT_BUTTON, game.origin()),
                      "the play field's Quit button", 15)
    title = endscreen.picture(game.args.bmp_dir, *endscreen.TITLE_EXIT, game.origin(), over_black=False)
    wrong = wrong_pixels(Screenshot(game.session, game.width, game.height), title, 0)
    check(len(wrong) > len(title) // 2, "the title page came back with the second game")


def to_end_screen(game):
    """Past the intro with Enter, out of the title page with its exit button,
    onto the end screen with 00000."""
    game.wait_intro_start()
    game.keys("Return")
    leave_title_page(game)
    wait_scene(game, "Exit", 1)
    check_pad(game, "00000", "the score pad with 00000")


def scenario_end_screen(args):
    """The whole loop after a game, as a player goes through it."""
    def body(game):
        record = start_with_stand_in_browser(game)
        origin = game.origin()
        to_end_screen(game)

        stage_click(game, endscreen.REGISTER_BUTTON)
        first = check_registration(game, record, 1, 0, 1)
        stage_click(game, endscreen.REGISTER_BUTTON)
        check(check_registration(game, record, 2, 0, 1) == first, "a second click opened another address")

        stage_click(game, endscreen.ABOUT_BUTTON)
        wait_scene(game, "About", 1)
        game.check_screen(endscreen.picture(args.bmp_dir, *endscreen.ABOUT_MESSAGE, origin), "the About page", 15)
        game.keys("Escape")
        wait_scene(game, "Exit", 2)
        check_pad(game, "00000", "the score pad back from About")
        # A browser that works changes nothing on the end screen.
        check(game.log().count("Browser: xdg-open opened ") == 2, "the debug log does not say twice that xdg-open "
              "opened the page:\n" + game.log()[-1500:])
        check(endscreen.note_pixels(Screenshot(game.session, game.width, game.height), origin) == 0,
              "with a browser that works, something shows under the end screen's buttons")

        stage_click(game, endscreen.EGG_BUTTON)
        wait_scene(game, "Egg", 1)
        game.check_screen(endscreen.picture(args.bmp_dir, *endscreen.ORSOL, origin), "Orsol landed", 15)
        stage_click(game, endscreen.EGG_LOGO)
        pizzas = [endscreen.picture(args.bmp_dir, *p, origin) for p in endscreen.PIZZAS]
        poll("the dancing pizza", lambda: any(not wrong_pixels(Screenshot(game.session, game.width, game.height),
                                                                 p, 0) for p in pizzas), 15, interval=0.1)
        tune = intro.wave_samples(os.path.join(args.sound_dir, "Toga.wav"))
        poll("the pizza's tune in the audio file", lambda: tune in game.audio(), 30)
        stage_click(game, endscreen.EGG_RETURN)
        wait_scene(game, "Exit", 3)
        check_pad(game, "00000", "the score pad back from the crew page")
        check(check_registration(game, record, 2, 0, 1) == first, "the pages in between changed the address")

        play_again(game)
        game.keys("Escape")
        wait_scene(game, "Exit", 4)
        check_pad(game, "00000", "the score pad after the second game")
        game.keys("Escape")
        code = game.wait_exit()
        check(code == 0, f"Escape on the end screen ended the game with {code}, not 0")
        check(len(endscreen.recorded_runs(record)) == 2, "the browser was opened without a click")
        print("after a game: end screen with 00000, registration address checked piece by piece, twice; "
              "About and back; crew page, pizza with its tune, and back; play again; Escape ends with 0")

    run_game(args, body, start=False)


def wait_note(game, shown, label, timeout):
    """Polls until the end screen's note band shows text (or is black again)."""
    def seen():
        game.alive_or_fail()
        pixels = endscreen.note_pixels(Screenshot(game.session, game.width, game.height), game.origin())
        return (pixels > 300) == shown
    poll(label, seen, timeout, interval=0.1)


def scores_command(game, extra_env=None):
    """lilyfling --scores in the game's environment, without a display."""
    env = dict(game.session.env, **(extra_env or {}))
    env.pop("DISPLAY", None)
    return subprocess.run([game.args.program, "--scores"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=60)


def real_browser_as_root(game, bin_dir, record):
    """As root, Debian's own xdg-open and chromium, which will not run as
    root: the end screen and --scores say so, with chromium's words in the
    debug log. Returns what was done, or why not."""
    xdg_open, chromium = shutil.which("xdg-open", path="/usr/bin:/bin"), shutil.which("chromium")
    if os.geteuid() != 0 or not xdg_open or not chromium:
        return "the real xdg-open and chromium left out (they need root, xdg-utils and chromium)"
    # The real xdg-open, with nothing registered for web pages but chromium.
    empty = game.session.path("no-handlers")
    os.makedirs(empty, exist_ok=True)
    endscreen.write_browser(bin_dir, record, f"export XDG_CONFIG_HOME='{empty}' XDG_DATA_HOME='{empty}' "
                            f"XDG_DATA_DIRS='{empty}' XDG_CONFIG_DIRS='{empty}' BROWSER='{chromium}'\n"
                            f"exec '{xdg_open}' \"$@\"\n")
    runs = len(endscreen.recorded_runs(record))
    stage_click(game, endscreen.REGISTER_BUTTON)
    clicked = time.monotonic()
    poll("xdg-open's start", lambda: len(endscreen.recorded_runs(record)) > runs, 10)
    wait_note(game, True, "the line that chromium did not open", 5)
    said = time.monotonic() - clicked
    check(re.search(r"Browser: xdg-open ended with \d+ for ", game.log()), "the debug log does not say that "
          "xdg-open failed:\n" + game.log()[-2000:])
    check(re.search(r"\n  xdg-open: .*Running as root without --no-sandbox", game.log()),
          "the debug log does not have chromium's words:\n" + game.log()[-2000:])
    result = scores_command(game)
    lines = result.stderr.splitlines()
    check(result.returncode == 1 and len(lines) == 1 and
          lines[0].startswith(f"lilyfling: no web browser opened {game.score_server}/ (xdg-open ended with "),
          f"--scores with chromium as root: {result.returncode}, {result.stderr!r}")
    return f"as root, the real xdg-open and chromium: said {said:.1f} s after the click, and --scores: {lines[0]!r}"


def scenario_browser_fails(args):
    """A browser that will not start: the end screen keeps moving while the
    game waits for it, says so under its buttons within 5 s of the click with
    the address to open by hand, and the debug log has the browser's own
    words; a click once a browser works takes the line away again. --scores
    says so in one line naming the address and ends with 1, and with a
    browser that works ends with 0 and says nothing."""
    def body(game):
        bin_dir = game.session.path("bin")
        record = start_with_stand_in_browser(game)
        endscreen.write_failing_browser(bin_dir, record, 2.5)
        origin = game.origin()
        to_end_screen(game)
        check(endscreen.note_pixels(Screenshot(game.session, game.width, game.height), origin) == 0,
              "the note's band is not black before the click")

        stage_click(game, endscreen.REGISTER_BUTTON)
        clicked = time.monotonic()
        poll("the failing browser's start", lambda: endscreen.recorded_runs(record), 10)
        # While the browser takes its time, the end screen goes on: the panel
        # around the button changes its picture every 1.2 s (its top strip,
        # which the button does not cover, tells them apart).
        panel = [[(point, colour) for point, colour in endscreen.picture(args.bmp_dir, name, 408, 369, True, origin)
                  if point[1] - origin[1] < 345] for name in ("GetFreeStuff.bmp", "RegisterScore.bmp")]
        shown = set()

        def panel_turned():
            shot = Screenshot(game.session, game.width, game.height)
            shown.update(i for i, p in enumerate(panel) if not wrong_pixels(shot, p, 0))
            return len(shown) == 2

        poll("both pictures of the panel while the browser starts", panel_turned, 2.4, interval=0.05)
        check(time.monotonic() - clicked < 2.5, "too slow to tell: the browser had failed before the panel turned")
        wait_note(game, True, "the line that no browser opened", 5 - (time.monotonic() - clicked))
        said = time.monotonic() - clicked
        address = endscreen.recorded_runs(record)[0][0]
        log = game.log()
        check(f"Browser: xdg-open ended with 4 for {address}." in log, "the debug log does not say that xdg-open "
              "ended with 4:\n" + log[-1500:])
        check(f"  xdg-open: [4242:4242:ERROR:zygote_host_impl_linux.cc(100)] {endscreen.REFUSAL}" in log,
              "the debug log does not have the browser's own words:\n" + log[-1500:])
        game.session.x_ok("import", "-window", "root", game.session.path("note.png"))

        # A browser that works: the next click takes the line away.
        endscreen.write_stand_in_browser(bin_dir, record)
        stage_click(game, endscreen.REGISTER_BUTTON)
        poll("the working browser's run", lambda: len(endscreen.recorded_runs(record)) >= 2, 20)
        wait_note(game, False, "the line gone after a browser opened the page", 10)

        # --scores, failing then working.
        endscreen.write_failing_browser(bin_dir, record, 0)
        result = scores_command(game)
        lines = result.stderr.splitlines()
        table = game.score_server + "/"
        check(result.returncode == 1, f"--scores with a failing browser ended with {result.returncode}, not 1")
        check(len(lines) == 1 and lines[0] == f"lilyfling: no web browser opened {table} (xdg-open ended with 4: "
              f"[4242:4242:ERROR:zygote_host_impl_linux.cc(100)] {endscreen.REFUSAL})",
              f"--scores with a failing browser said {result.stderr!r}")
        endscreen.write_stand_in_browser(bin_dir, record)
        result = scores_command(game)
        check(result.returncode == 0 and result.stderr == "",
              f"--scores with a working browser: {result.returncode}, {result.stderr!r}")
        check(endscreen.recorded_runs(record)[-1] == [table], "--scores opened another address")

        real = real_browser_as_root(game, bin_dir, record)

        game.keys("Escape")
        code = game.wait_exit()
        check(code == 0, f"Escape on the end screen ended the game with {code}, not 0")
        print(f"a browser that fails after 2.5 s: the end screen kept moving, said so {said:.1f} s after the click, "
              "the log has its words; a working browser took the line away; --scores said so in one line with 1, "
              f"and with a working browser ended with 0; {real}")

    run_game(args, body, start=False)


def scenario_santa(args):
    """During play Ctrl+X calls up the hidden figure facing left at its home;
    with Shift held it climbs to the top of the stage; the game is marked, so
    the end screen registers it with -1 for both checks."""
    def body(game):
        record = start_with_stand_in_browser(game)
        turn_title_page(game, check_title_page(game), "space", "the title page gone and play begun")
        origin = game.origin()
        stage = (origin[0], origin[1], origin[0] + 800, origin[1] + 600)
        x, y = santa.home()
        home = (origin[0] + x, origin[1] + y)
        standing, jumping = (santa.Figure(args.bmp_dir, name) for name in santa.FACING_LEFT)
        shot = Screenshot(game.session, game.width, game.height)
        check(len(wrong_pixels(shot, standing.at(home), 0)) > len(standing.samples) // 2,
              "the figure shows before Ctrl+X")

        # Its beep gives way to a louder sound that is playing (the spikes
        # coming out, the first frog's croak), so Ctrl+X waits for those.
        poll("the first frog's croak to end", lambda: "HandleSoundDone for FrogCroak.wav" in game.log(), 15)
        game.keys("ctrl+x")
        game.check_screen(standing.at(home), f"{standing.name} at the figure's home after Ctrl+X", 15)
        poll("its beep in the debug log", lambda: "StartPlayingSound for BepBeep.wav = 1" in game.log(), 15)

        # Held, Shift lifts it on every control step until it hovers at the top.
        game.session.x_ok("xdotool", "keydown", "shift")
        try:
            def at_top():
                game.alive_or_fail()
                shot = Screenshot(game.session, game.width, game.height)
                return santa.find(shot, (standing, jumping), home[0], range(stage[1], stage[1] + 40), stage)

            found = poll("the figure lifted to the top of the stage by Shift", at_top, 30)
        finally:
            game.session.x_ok("xdotool", "keyup", "shift")

        game.keys("Escape")
        wait_scene(game, "Exit", 1)
        stage_click(game, endscreen.REGISTER_BUTTON)
        poll("the stand-in xdg-open", lambda: endscreen.recorded_runs(record), 20)
        arguments = endscreen.recorded_runs(record)[0]
        check(len(arguments) == 1, f"xdg-open got {arguments}, not the address alone")
        values = dict(endscreen.address_pieces(arguments[0])[1])
        for key in ("key2", "roundkey"):
            check(values.get(key) == "-1", f"a marked game sends {key}={values.get(key)}: {arguments[0]}")
        check(values.get("key1", "").isdigit(), f"the game's stamp is missing: {arguments[0]}")
        game.keys("Escape")
        code = game.wait_exit()
        check(code == 0, f"Escape on the end screen ended the game with {code}")
        print(f"hidden figure: Ctrl+X showed {standing.name} at its home, Shift lifted it to the top "
              f"({found[0]} at stage y {found[1] - stage[1]}), the end screen registered -1 for both checks")

    run_game(args, body, start=False)


SCENARIOS = {
    "platform-24": lambda a: scenario_platform(a, 1024, 768, 24),
    "platform-16": lambda a: scenario_platform(a, 1024, 768, 16),
    "platform-small-screen": lambda a: scenario_platform(a, 640, 480, 24),
    "platform-scaled": lambda a: scenario_platform(a, 2560, 1440, 24),
    "platform-scaled-small": lambda a: scenario_platform(a, 1280, 1024, 24, scale=2),
    "platform-window": lambda a: scenario_platform(a, 1024, 768, 24, window=True),
    "platform-window-scaled": lambda a: scenario_platform(a, 2560, 1440, 24, scale=3, window=True),
    # The window picks its scale from the screen's free area: 2 here.
    "platform-window-auto": lambda a: scenario_platform(a, 2560, 1440, 24, window=True),
    "platform-controller": scenario_platform_controller,
    "platform-overload": scenario_platform_overload,
    "platform-overload-controller": lambda a: scenario_platform_overload(a, controller=True),
    "platform-no-display": scenario_platform_no_display,
    "platform-message-box": scenario_platform_message_box,
    "game-start": scenario_game_start,
    "game-no-display": scenario_game_no_display,
    "fatal-no-core-fonts": scenario_fatal_without_core_fonts,
    "fatal-box-sigterm": lambda a: scenario_fatal_box_signal(a, signal.SIGTERM),
    "fatal-box-sigint": lambda a: scenario_fatal_box_signal(a, signal.SIGINT),
    "game-sigterm": lambda a: scenario_game_signal(a, signal.SIGTERM),
    "game-sigint": lambda a: scenario_game_signal(a, signal.SIGINT),
    "intro-plain": scenario_intro_plain,
    "intro-enter": scenario_intro_enter,
    "intro-click-logo": lambda a: scenario_intro_click(a, 0),
    "intro-click-ribbon": lambda a: scenario_intro_click(a, 1),
    "intro-click-empty": scenario_intro_click_empty,
    "intro-small-screen": scenario_intro_small_screen,
    "title-page": scenario_title_page,
    "title-escape": scenario_title_escape,
    "title-small-screen": scenario_title_small_screen,
    "end-screen": scenario_end_screen,
    "browser-fails": scenario_browser_fails,
    "play-round": scenario_play_round,
    "play-round-no-shm": lambda a: scenario_play_round(a, shared_memory=False),
    "santa": scenario_santa,
    "title-scaled": scenario_title_scaled,
    "game-window": scenario_game_window,
    "window-icon": scenario_window_icon,
    "command-line": scenario_command_line,
}
SCENARIOS.update(scaling.scenarios(sys.modules[__name__]))
for _moment in ESCAPE_MOMENTS:
    SCENARIOS["intro-escape-" + _moment] = lambda a, m=_moment: scenario_intro_escape(a, m)


def main(scenarios=None, description=__doc__):
    """Runs the scenario the command line names, from `scenarios` (these
    defaults when None); another module's table runs through it too."""
    scenarios = SCENARIOS if scenarios is None else scenarios
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--program", required=True)
    parser.add_argument("--wmclose", required=True)
    parser.add_argument("--bmp-dir", help="the packed 8-bit BMPs (the intro's logos, the title page)")
    parser.add_argument("--click-wav", help="the wave file packed as Click.wav")
    parser.add_argument("--sound-dir", help="the wave files that were packed")
    parser.add_argument("--replay-tool", help="lily_replay, for the scenarios that compare with its replay")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    try:
        scenarios[args.scenario](args)
    except Failure as failure:
        print(f"FAILED {args.scenario}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
