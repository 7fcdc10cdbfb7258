"""What the pages after a game must show, computed from the packed 8-bit BMPs
so the tests follow the art as it changes, and the stand-in browser that
records the addresses the end screen opens."""
import http.server
import os
import stat
import threading
from urllib.parse import urlsplit

import intro

BLACK = intro.BLACK

# Stage places of the registration points, as the layouts put them.
PAD = (593, 355)             # "DaScore": Score.bmp, drawn whole
PAD_TEXT_TOP = 75            # the digits' band starts this far below the pad's top
REGISTER_BUTTON = (407, 377)
ABOUT_BUTTON = (341, 445)
PLAY_BUTTON = (409, 453)
EGG_BUTTON = (690, 487)
ABOUT_MESSAGE = ("ZUBMess2.bmp", 400, 356, True)
ORSOL = ("Orsol.bmp", 400, 308, True)
PIZZAS = [("Pizza1.bmp", 400, 308, True), ("Pizza2.bmp", 400, 308, True)]
EGG_LOGO = (283, 128)
TITLE_EXIT = ("ExitOff.bmp", 518, 310, True)
QUIT_BUTTON = ("Quit Off.bmp", 651, 36, False)
EGG_RETURN = (680, 505)

STEP = 4


def picture(bmp_dir, name, x, y, matte, origin, step=STEP, over_black=True):
    """Sample points of a picture whose registration point (its middle) lies at
    stage (x, y): its colours, and where a matte leaves it transparent the
    black stage, or nothing when it lies over other pictures."""
    bitmap = intro.Bitmap(os.path.join(bmp_dir, name))
    left = origin[0] + x - bitmap.width // 2
    top = origin[1] + y - bitmap.height // 2
    clear = intro.border_white(bitmap) if matte else set()
    return [((left + px, top + py), BLACK if (px, py) in clear else bitmap.colour(px, py))
            for py in range(0, bitmap.height, step) for px in range(0, bitmap.width, step)
            if over_black or (px, py) not in clear]


def pad_problems(shot, bmp_dir, origin, digits):
    """What is wrong with the score pad in a screenshot: every pixel of the pad
    is Score.bmp's own except glyphs of one colour in the digits' band, and the
    glyphs are `digits` characters side by side. Returns a list of problems
    and the glyphs' columns (each a set of (x, y) relative to its left/top)."""
    bitmap = intro.Bitmap(os.path.join(bmp_dir, "Score.bmp"))
    left = origin[0] + PAD[0] - bitmap.width // 2
    top = origin[1] + PAD[1] - bitmap.height // 2
    problems, glyph = [], {}
    for py in range(bitmap.height):
        for px in range(bitmap.width):
            got = shot.pixel(left + px, top + py)
            if got == bitmap.colour(px, py):
                continue
            if py < PAD_TEXT_TOP or px < 3 or px >= bitmap.width - 3:
                problems.append(f"pad pixel ({px}, {py}) is {got}, Score.bmp has {bitmap.colour(px, py)}")
            else:
                glyph[(px, py)] = got
    if len(set(glyph.values())) > 1:
        problems.append(f"the digits have more than one colour: {sorted(set(glyph.values()))[:4]}")
    # Split the glyph pixels into characters at empty columns.
    columns = sorted({x for x, _ in glyph})
    groups, current = [], []
    for x in columns:
        if current and x != current[-1] + 1:
            groups.append(current)
            current = []
        current.append(x)
    if current:
        groups.append(current)
    shapes = []
    for group in groups:
        points = [(x, y) for (x, y) in glyph if group[0] <= x <= group[-1]]
        x0, y0 = group[0], min(y for _, y in points)
        shapes.append(frozenset((x - x0, y - y0) for x, y in points))
    if len(shapes) != len(digits):
        problems.append(f"the pad shows {len(shapes)} characters, not the {len(digits)} of {digits}")
    else:
        # Equal digits must be drawn alike, different ones differently.
        for i in range(len(digits)):
            for j in range(i + 1, len(digits)):
                if (digits[i] == digits[j]) != (shapes[i] == shapes[j]):
                    problems.append(f"characters {i} and {j} of the pad do not match {digits}")
    return problems, shapes


def write_browser(folder, record, then=""):
    """An xdg-open in `folder` that appends its arguments to `record`, one
    line each run, the arguments separated by NUL bytes, and then runs the
    shell lines `then`. It takes the place of the one before at once."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "xdg-open")
    with open(path + ".part", "w") as f:
        f.write("#!/bin/sh\n"
                f"{{ printf '%s\\0' \"$@\"; printf '\\n'; }} >> '{record}'\n" + then)
    os.chmod(path + ".part", os.stat(path + ".part").st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    os.replace(path + ".part", path)


def write_stand_in_browser(folder, record):
    """A stand-in xdg-open that records its arguments and succeeds."""
    write_browser(folder, record)


# What a browser that cannot start says, as Debian's chromium does for root.
REFUSAL = "Running as root without --no-sandbox is not supported."
# The black band under the copyright where the end screen says that no
# browser opened: stage x 20 to 780, y 523 to 593.
NOTE_BAND = (20, 523, 780, 593)


def write_failing_browser(folder, record, delay):
    """An xdg-open that records its arguments as the stand-in above does,
    takes `delay` seconds, says on standard error that the browser would not
    start and ends with 4, as xdg-open does when its browser fails."""
    write_browser(folder, record, f"sleep {delay}\n"
                  f"echo '[4242:4242:ERROR:zygote_host_impl_linux.cc(100)] {REFUSAL}' >&2\n"
                  "exit 4\n")


def note_pixels(shot, origin):
    """How many pixels of the note's band are not black."""
    left, top, right, bottom = NOTE_BAND
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if shot.pixel(origin[0] + x, origin[1] + y) != BLACK)


class StandInScoreServer:
    """A web server on a free loopback port that answers every GET with 200,
    standing for a score server that is already running: the game must use
    it as it is and start none of its own. Runs on a daemon thread."""

    def __init__(self):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                body = b"stand-in score server"
                try:
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except ConnectionError:
                    pass  # the game's probe reads the answer's head and hangs up

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


def recorded_runs(record):
    """The argument lists of every stand-in run so far."""
    try:
        with open(record, "rb") as f:
            lines = f.read().split(b"\n")
    except FileNotFoundError:
        return []
    return [[a.decode("utf-8", "replace") for a in line.split(b"\0")[:-1]] for line in lines if line]


def address_pieces(address):
    """(scheme://host/path, [(key, value), ...] in the order they appear)."""
    parts = urlsplit(address)
    pieces = []
    for piece in parts.query.split("&") if parts.query else []:
        key, _, value = piece.partition("=")
        pieces.append((key, value))
    return f"{parts.scheme}://{parts.netloc}{parts.path}", pieces
