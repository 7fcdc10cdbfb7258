#!/usr/bin/env python3
"""Records the games of tests/replays/ on the real game.

Each game is played on the real lilyfling under a private Xvfb with SDL's disk
audio driver and LILYFLING_RECORD set, driven by xdotool as a player would
play it: the slider is read off the screen and a throw is timed for the power
wanted, the hidden figure is flown by tapping Shift while its height is read
off the screen. The recording is then replayed with lily_replay, the replay's
debug log is compared with the real game's (every sound and scene with its
tick must agree), and the outcome is checked for what the game was played to
show. A game that misses it (a throw gone wrong, a bird that never came near)
is played again. Written are NAME.rec.gz and NAME.expected (the outcome).

usage: record_games.py --program build/lilyfling --replay build/tools/replay/lily_replay
                       --bmp-dir build/assets/bmp --out tests/replays [NAME...]
"""
import argparse
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import e2e  # noqa: E402
import play  # noqa: E402

WIDTH, HEIGHT = 1024, 768
ORIGIN = ((WIDTH - 800) // 2, (HEIGHT - 600) // 2)

# Powers the slider is stopped at, by what the throw is for (speed = power x
# 56 / 100): a bull's-eye (27 or 28), the water short of the target, the
# target's edge for 25, beyond it to the alligator, and the spikes.
BULLSEYE, SHORT, TWENTY_FIVE, GATOR, SPIKES = 50, 30, 44, 56, 75

# The hidden figure's dark red, found in no other picture of the play field.
SANTA_RED = bytes((17, 17, 166))
SANTA_HOME_X = 660


# ---------------------------------------------------------------- the screen

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p), ("sub_image", ctypes.c_void_p),
                ("add_pixel", ctypes.c_void_p)]


class Screen:
    """Small parts of the X screen, read straight from the server: a few
    milliseconds for the gauge, so the slider's steps can be timed."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise e2e.Failure(f"cannot open the display {display}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, x, y, w, h):
        """(bytes, bytes per line) of the area, 4 bytes a pixel: blue, green, red, 0."""
        image = self.x.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise e2e.Failure("XGetImage failed")
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        line = image.contents.bytes_per_line
        image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        return data, line

    def close(self):
        self.x.XCloseDisplay(self.display)


# ---------------------------------------------------------------- the game

class RealGame:
    """One run of the real game, recording itself."""

    def __init__(self, args, recording):
        self.args = args
        self.session = e2e.Session(keep=False)
        self.recording = recording
        self.field = play.Field(args.bmp_dir, ORIGIN)
        self.process = None
        self.thrown = 0
        self.xdo = None
        self.screen = None
        # The slider's picture as its 28 x 10 pixels show, row after row.
        s = self.field.slider
        self.slider_bytes = b"".join(bytes((b, g, r, 0)) for y in range(s.height) for x in range(s.width)
                                     for (r, g, b) in [s.colour(x, y)])

    def start(self):
        self.session.start_xvfb(WIDTH, HEIGHT, 24)
        env = dict(self.session.env)
        env["LILYFLING_RECORD"] = self.recording
        # The registration button opens the browser: a stand-in does nothing.
        bin_dir = self.session.path("bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        env["PATH"] = bin_dir + ":" + env["PATH"]
        self.process = self.session.start([self.args.program], "game", env=env)
        # One xdotool for the whole game: keys go out at once, without
        # starting a program for each.
        self.xdo = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, env=self.session.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.screen = Screen(self.session.env["DISPLAY"])
        self.wait_scene("Intro", 1)

    def close(self):
        if self.screen:
            self.screen.close()
        if self.xdo:
            try:
                self.xdo.stdin.close()
                self.xdo.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.xdo.kill()
        self.session.close()

    # ---- looking
    def log(self):
        return self.session.read("debug.log")

    def alive(self):
        code = self.process.poll()
        if code is not None:
            raise e2e.Failure(f"the game ended with {code}:\n{self.session.read('game.err')}")

    def count(self, text):
        return self.log().count(text)

    def wait_for(self, what, probe, timeout=60, interval=0.02):
        def check():
            self.alive()
            return probe()
        return e2e.poll(what, check, timeout, interval)

    def wait_scene(self, name, starts):
        self.wait_for(f"start {starts} of {name}", lambda: self.count(f"Start of Scene {name}:") >= starts)

    # ---- doing
    def send(self, *commands):
        self.xdo.stdin.write("".join(c + "\n" for c in commands).encode())
        self.xdo.stdin.flush()

    def key(self, name):
        self.send(f"key {name}")

    def click(self, x, y):
        self.send(f"mousemove {ORIGIN[0] + x} {ORIGIN[1] + y}", "sleep 0.05", "click 1")

    def click_sprite(self, layout, sprite):
        x, y = play.read_records(os.path.join(HERE, "..", "..", "assets", "layout", layout))[sprite][:2]
        self.click(x, y)

    def move(self, x, y):
        self.send(f"mousemove {ORIGIN[0] + x} {ORIGIN[1] + y}")

    def begin_play(self):
        """Past the intro with Enter, and the title page turned with Space."""
        self.key("Return")
        self.wait_scene("Game", 1)
        time.sleep(0.8)
        self.key("space")

    def leave(self, exits):
        """Escape to the end screen (its start number `exits`), Escape again to end."""
        time.sleep(2.5)
        self.key("Escape")
        self.wait_scene("Exit", exits)
        time.sleep(1.5)
        self.key("Escape")

    # ---- the slider
    def slider_y(self):
        """The stage y of the slider's registration point, or None."""
        s = self.field.slider
        sx = self.field.layout["Slider"][0] - s.width // 2
        top, bottom = self.field.gauge_inner[1] - s.height, self.field.gauge_inner[3] + s.height
        data, line = self.screen.grab(ORIGIN[0] + sx, ORIGIN[1] + top, s.width, bottom - top)
        if line != s.width * 4:
            raise e2e.Failure(f"the grab has {line} bytes a line")
        at = data.find(self.slider_bytes)
        return None if at < 0 else top + at // line + s.height // 2

    def throw(self, power):
        """Waits for the next frog on the catapult with the slider running,
        and throws when the slider passes the height that gives `power`.
        Returns the power it stopped at."""
        _, top, _, bottom = self.field.gauge_inner
        # The heights that give the power; aim at their middle.
        ys = [y for y in range(top - 10, bottom + 10) if self.field.power(y) == power]
        aim = (ys[0] + ys[-1]) / 2
        steps = []  # (time, y) of each step seen
        deadline = time.monotonic() + 60
        last = None
        while True:
            self.alive()
            if time.monotonic() > deadline:
                raise e2e.Failure(f"no throw at power {power} within 60 s")
            y = self.slider_y()
            now = time.monotonic()
            if y is not None and y != last:
                if last is not None:
                    steps.append((now, y))
                last = y
            if len(steps) >= 2:
                (t0, y0), (t1, y1) = steps[-2], steps[-1]
                direction = 1 if y1 > y0 else -1
                # Between its steps the slider stands still, but a throw
                # reads it as moving on at 6 pixels per 30 ms.
                ahead = (aim - y1) * direction
                if abs(y1 - y0) == 6 and t1 - t0 < 0.05 and 0 <= ahead <= 36 and now - t1 < 0.02:
                    fire = t1 + ahead * 0.030 / 6
                    wait = fire - time.monotonic() - self.args.key_latency
                    if wait > 0.003:
                        time.sleep(wait)
                        self.key("space")
                        break
            time.sleep(0.001)
        stopped = self.wait_for("the slider standing still", self.slider_standing, 10)
        self.thrown += 1
        return self.field.power(stopped)

    def slider_standing(self):
        first = self.slider_y()
        time.sleep(0.045)
        second = self.slider_y()
        return first if first is not None and first == second else None

    def play_round(self, round_, powers):
        """Throws the frogs of a round at these powers; waits for the sign."""
        for frog, power in enumerate(powers, 1):
            got = self.throw(power)
            print(f"  round {round_} frog {frog}: power {got} (aimed {power})", flush=True)
        sign = "StartPlayingSound for GameOvr.wav = 1", "StartPlayingSound for Buzzer.wav = 1"
        self.wait_for(f"round {round_}'s sign", lambda: sum(self.count(s) for s in sign) >= round_)
        time.sleep(0.6)

    # ---- the hidden figure
    def santa_y(self):
        """The top of the figure's dark red, in stage pixels, or None."""
        # Below the score board, whose Quit button has the red too.
        x, top = ORIGIN[0] + SANTA_HOME_X - 24, 70
        data, line = self.screen.grab(x, ORIGIN[1] + top, 48, 600 - top)
        at = data.find(SANTA_RED)
        while at >= 0 and at % 4:
            at = data.find(SANTA_RED, at + 1)
        return None if at < 0 else top + at // line

    def fly_santa(self, height, struck, timeout):
        """Keeps the figure's red at `height` by tapping Shift until
        `struck()` holds or the time is up."""
        deadline = time.monotonic() + timeout
        last_tap = 0
        history = []
        while time.monotonic() < deadline and not struck():
            self.alive()
            y = self.santa_y()
            now = time.monotonic()
            if y is not None:
                history.append((now, y))
                history = [(t, h) for t, h in history if now - t < 0.25]
                speed = (history[-1][1] - history[0][1]) / max(now - history[0][0], 0.05)
                # Where it will be in a quarter of a second, falling as it does.
                ahead = y + speed * 0.25 + 0.5 * 440 * 0.25 * 0.25 * (1 if speed > -100 else 0)
                if ahead > height and now - last_tap > 0.21:
                    self.send("keydown Shift_L", "sleep 0.03", "keyup Shift_L")
                    last_tap = now
            time.sleep(0.02)
        return struck()


# ---------------------------------------------------------------- the games

def lost_in_round_one(game):
    """A short game lost in round 1: ten throws, at most one a bull's-eye."""
    game.begin_play()
    game.play_round(1, [SHORT, TWENTY_FIVE, GATOR, BULLSEYE, SHORT - 10, SPIKES, TWENTY_FIVE, 20, GATOR, SHORT])
    game.key("space")
    game.wait_scene("Exit", 1)
    time.sleep(1.5)
    game.key("Escape")


def three_rounds(game):
    """Three rounds and into the fourth: bull's-eyes, frogs taken by the
    birds, spikes bloodied, the water and the alligator."""
    game.begin_play()
    plans = [
        [BULLSEYE, SPIKES, BULLSEYE, SHORT, BULLSEYE, GATOR, BULLSEYE, TWENTY_FIVE, SPIKES, BULLSEYE],
        [BULLSEYE] * 4 + [SPIKES] + [BULLSEYE] * 5,
        [BULLSEYE] * 3 + [SPIKES] + [BULLSEYE] * 6,
    ]
    for round_, powers in enumerate(plans, 1):
        game.play_round(round_, powers)
        game.key("space")
    game.throw(BULLSEYE)
    game.leave(1)


def santa_strikes_a_bird(game):
    """Into round 2 with two bull's-eyes, then the hidden figure flown up to
    the first bird's height until its cane strikes the bird."""
    game.begin_play()
    game.play_round(1, [BULLSEYE] * 10)
    game.key("space")
    time.sleep(0.8)
    game.key("ctrl+x")
    time.sleep(0.3)
    # Bird00 flies at y 110; the figure's red begins 4 pixels above its
    # middle, and its cane reaches 32 above and 35 below it.
    struck = game.fly_santa(90, lambda: game.count("StartPlayingSound for BirdDie.wav = 1") >= 1, 120)
    print(f"  a bird struck: {struck}", flush=True)
    time.sleep(2)
    game.throw(BULLSEYE)
    game.leave(1)


def about_and_crew(game):
    """A game left early, then the end screen's pages: About and back, the
    crew page with its voices, ten clicks on a portrait, the pizza and its
    tune, the registration button, another game and out."""
    game.begin_play()
    game.throw(BULLSEYE)
    game.throw(SHORT)
    time.sleep(2.5)
    game.key("Escape")
    game.wait_scene("Exit", 1)
    time.sleep(2)
    game.click_sprite("Exit.txt", "EndZUBButton")
    game.wait_scene("About", 1)
    time.sleep(1.5)
    game.click_sprite("About.txt", "ReturnButton")
    game.wait_scene("Exit", 2)
    time.sleep(1.5)
    game.click_sprite("Exit.txt", "EasterEggButton")
    game.wait_scene("Egg", 1)
    time.sleep(2)
    egg = play.read_records(os.path.join(HERE, "..", "..", "assets", "layout", "Egg.txt"))
    for name in ("Orsol", "Pell", "Tove", "Quillan"):
        game.move(*egg[name][:2])
        time.sleep(0.25)
    time.sleep(1.5)
    game.move(*egg["Tove"][:2])
    for _ in range(10):
        game.send("click 1", "sleep 0.12")
    time.sleep(1.5)
    game.click_sprite("Egg.txt", "EggLogo")
    time.sleep(7)
    game.key("Escape")
    game.wait_scene("Exit", 3)
    time.sleep(2)
    game.click_sprite("Exit.txt", "BigRedButton")
    time.sleep(1)
    game.click_sprite("Exit.txt", "EndWSoundButton")
    game.wait_scene("Game", 2)
    game.throw(TWENTY_FIVE)
    game.leave(4)


# What each game must show in its outcome (lily_replay's lines).
def has(pattern):
    return lambda text: re.search(pattern, text, re.M) is not None


GAMES = {
    "lost-in-round-1": (lost_in_round_one, [has(r"^game 1: score \d+, round 1,"), has(r"^scenes: Intro Game Exit$"),
                                            lambda t: len(re.findall(r"\b100\b", t.split("\n")[1])) <= 1]),
    "three-rounds": (three_rounds, [has(r"^game 1 round 3: "), has(r"^game 1 round 1: .*\b100\b.*\b100\b"),
                                     has(r"^game 1 round \d: .*\bbird\b"), has(r"^game 1 round \d: .*\bspike\b")]),
    "santa-strikes-a-bird": (santa_strikes_a_bird, [has(r"birds struck [1-9]"), has(r"^CheatMark: 1$")]),
    "about-and-crew": (about_and_crew, [has(r"^scenes: Intro Game Exit About Exit Egg Exit Game Exit$"),
                                        has(r"^registration: http")]),
}


def normal_log(text):
    """The lines of a debug log that the game's play decides: sounds and scenes with their ticks."""
    return [l for l in text.splitlines() if re.search(r"StartPlayingSound|HandleSoundDone|Start of Scene", l)]


def record(args, name):
    play_game, wanted = GAMES[name]
    out = os.path.join(args.out, name + ".rec.gz")
    for attempt in range(1, args.attempts + 1):
        print(f"{name}: attempt {attempt}", flush=True)
        work = os.path.join(args.work, name)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        recording = os.path.join(work, name + ".rec.gz")
        game = RealGame(args, recording)
        try:
            game.start()
            play_game(game)
            e2e.wait_exit(game.process, 20)
            real_log = game.log()
        except e2e.Failure as failure:
            print(f"  {failure}", flush=True)
            continue
        finally:
            game.close()
        env = dict(os.environ, LILYFLING_LOG=os.path.join(work, "replay.log"))
        result = subprocess.run([args.replay, recording], capture_output=True, text=True, env=env)
        if result.returncode != 0 or result.stderr:
            print(f"  the replay complained ({result.returncode}): {result.stderr.strip()}", flush=True)
            continue
        with open(os.path.join(work, "replay.log")) as f:
            replayed_log = f.read()
        if normal_log(real_log) != normal_log(replayed_log):
            print("  the replay's sounds and scenes differ from the real game's: not exact", flush=True)
            for a, b in zip(normal_log(real_log), normal_log(replayed_log)):
                if a != b:
                    print(f"    real {a!r} / replay {b!r}")
                    break
            continue
        missing = [i for i, check in enumerate(wanted) if not check(result.stdout)]
        print(result.stdout, end="")
        if missing:
            print(f"  the game missed what it was played for (checks {missing})", flush=True)
            continue
        shutil.copy(recording, out)
        with open(os.path.join(args.out, name + ".expected"), "w") as f:
            f.write(result.stdout)
        print(f"{name}: written ({len(normal_log(real_log))} sound and scene lines agree)", flush=True)
        return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--bmp-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--work", default="/tmp/lily-record-games")
    parser.add_argument("--attempts", type=int, default=5)
    parser.add_argument("--key-latency", type=float, default=0.004, help="seconds from xdotool's key to the game")
    parser.add_argument("names", nargs="*", default=list(GAMES))
    args = parser.parse_args()
    failed = [name for name in args.names if not record(args, name)]
    if failed:
        print("not recorded: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
