"""The stage at fit and at a scale too large for the screen, on the real game.

At fit the stage shows as large as the screen (or the window) holds with its
4:3 shape kept, each screen pixel taking the stage pixels under it weighted by
the share of its area each covers. The expected screen is worked out here
from the packed pictures with exact fractions, independently of the game's
own weights; the screenshot is also reduced back to 800 x 600 and compared
with the packed picture."""
import re
from fractions import Fraction

import title

STAGE = (800, 600)
# The game's weights are eighths of a 256th; a pixel blended from four
# neighbours may be off by that and by its rounding.
TOLERANCE = 3


class Fit:
    """Where the stage shows in a window (or screen) of width x height at
    fit, its corner at (x, y) on the screen."""

    def __init__(self, width, height, x=0, y=0):
        cw, ch = STAGE
        if width * ch <= height * cw:
            self.shown = (width, width * ch // cw)
        else:
            self.shown = (height * cw // ch, height)
        self.left = x + (width - self.shown[0]) // 2
        self.top = y + (height - self.shown[1]) // 2

    def axis(self, index):
        return STAGE[index], self.shown[index]

    def weights(self, j, index):
        """[(stage pixel, share)] of screen pixel j (from the stage's first
        screen pixel) along an axis, in exact fractions."""
        c, s = self.axis(index)
        # Screen pixel j is [j c, (j + 1) c) and stage pixel a is [a s, (a + 1) s), in 1 / c.
        a = j * c // s
        first = Fraction(min((a + 1) * s, (j + 1) * c) - j * c, c)
        return [(a, first)] + ([(a + 1, 1 - first)] if first < 1 else [])

    def stage_of(self, x, y):
        """The stage pixel whose area covers the centre of screen pixel (x, y)."""
        (cw, sw), (ch, sh) = self.axis(0), self.axis(1)
        return ((2 * (x - self.left) + 1) * cw // (2 * sw), (2 * (y - self.top) + 1) * ch // (2 * sh))

    def centre(self, x, y):
        """The screen pixel that holds the centre of stage pixel (x, y)."""
        return (self.left + (2 * x + 1) * self.shown[0] // (2 * STAGE[0]),
                self.top + (2 * y + 1) * self.shown[1] // (2 * STAGE[1]))

    def expected(self, colours, step=3):
        """((x, y), colour) of every step-th screen pixel whose stage pixels
        all have known colours: the area-weighted blend of them."""
        shown = []
        for j in range(0, self.shown[0], step):
            across = self.weights(j, 0)
            for i in range(0, self.shown[1], step):
                total, known = [Fraction(0)] * 3, True
                for sy, wy in self.weights(i, 1):
                    for sx, wx in across:
                        colour = colours.get((sx, sy))
                        if colour is None:
                            known = False
                            break
                        total = [t + wx * wy * v for t, v in zip(total, colour)]
                    if not known:
                        break
                if known:
                    shown.append(((self.left + j, self.top + i), tuple(round(t) for t in total)))
        return shown

    def reduced(self, shot, x, y):
        """Stage pixel (x, y) as the screenshot shows it, reduced back: the
        screen over its area, each screen pixel by the share it covers."""
        def spans(index, stage):
            c, s = self.axis(index)
            start, end = Fraction(stage * s, c), Fraction((stage + 1) * s, c)
            j = int(start)
            while j < end:
                yield j, min(end, j + 1) - max(start, j)
                j += 1

        total = [Fraction(0)] * 3
        area = Fraction(self.shown[0] * self.shown[1], STAGE[0] * STAGE[1])
        for i, wy in spans(1, y):
            for j, wx in spans(0, x):
                total = [t + wx * wy * v for t, v in zip(total, shot.pixel(self.left + j, self.top + i))]
        return tuple(round(t / area) for t in total)


def check_screen(e2e, game, expected, label, timeout):
    """Screenshots until the expected pixels show, within the weights' rounding."""
    e2e.check_screen(game.session, game.width, game.height, expected, TOLERANCE, label, timeout,
                     watch=game.alive_or_fail)


def page_colours(bmp_dir, frame):
    """{stage pixel: colour} of a page where the screen must show it: the
    parts drawn over it and its clear border left out."""
    return dict(title.Page(bmp_dir, frame, (0, 0), step=1).shown)


def check_reduced(e2e, shot, fit, colours, label):
    """The screenshot reduced back to 800 x 600 against the packed page:
    every 5th stage pixel, where its neighbours are known, lies within the
    colours of its neighbours (a seam blends only them), and most match
    exactly."""
    checked = exact = 0
    bad = []
    for (x, y), colour in colours.items():
        if x % 5 or y % 5:
            continue
        around = [colours.get((x + dx, y + dy)) for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
        if None in around:
            continue
        got = fit.reduced(shot, x, y)
        checked += 1
        if all(abs(g - c) <= TOLERANCE for g, c in zip(got, colour)):
            exact += 1
            continue
        low = [min(a[k] for a in around) - TOLERANCE for k in range(3)]
        high = [max(a[k] for a in around) + TOLERANCE for k in range(3)]
        if not all(lo <= g <= hi for g, lo, hi in zip(got, low, high)):
            bad.append(f"stage ({x}, {y}) reduces to {got}, packed {colour}")
    e2e.check(checked > 1000, f"{label}: only {checked} stage pixels could be reduced")
    e2e.check(not bad, f"{label}: {len(bad)} of {checked} reduced stage pixels out of range, e.g. " + "; ".join(bad[:5]))
    # Edges blend with their neighbours by at most a seam's share; most of
    # the page is flat colour.
    e2e.check(exact * 10 >= checked * 7, f"{label}: only {exact} of {checked} reduced stage pixels match exactly")
    return checked, exact


def fit_title(e2e, args, width, height):
    """The default full screen at fit: the title page where fit puts it, as
    the packed picture scaled by area, reduced back to the packed picture;
    the Rules button's place opens the rules page."""
    def body(game):
        game.window()
        fit = Fit(width, height)
        game.wait_game_scene()
        colours = page_colours(args.bmp_dir, 0)
        check_screen(e2e, game, fit.expected(colours), f"the title page at fit on {width}x{height}", 30)
        shot = e2e.Screenshot(game.session, width, height)
        checked, exact = check_reduced(e2e, shot, fit, colours, "the title page reduced back")
        bars = [((0, height // 2), (0, 0, 0)), ((width - 1, height // 2), (0, 0, 0)),
                ((width // 2, 0), (0, 0, 0)), ((width // 2, height - 1), (0, 0, 0))]
        bars = [b for b in bars if not (fit.left <= b[0][0] < fit.left + fit.shown[0]
                                        and fit.top <= b[0][1] < fit.top + fit.shown[1])]
        game.check_screen(bars, "black bars around the stage", 5)
        page = title.Page(args.bmp_dir, 0, (0, 0))
        game.click(*fit.centre(*page.centre_of("TitleRules")))
        check_screen(e2e, game, fit.expected(page_colours(args.bmp_dir, 1)), "the rules page at fit", 15)
        game.session.x_ok(args.wmclose, game.window())
        code = game.wait_exit()
        e2e.check(code == 0, f"after a close request the game ended with {code}")
        print(f"fit on {width}x{height}: the stage at {fit.shown[0]}x{fit.shown[1]} from ({fit.left}, {fit.top}), "
              f"the title page area-weighted ({exact} of {checked} stage pixels exact when reduced back, the rest "
              "within their neighbours), black bars, Rules opens the rules page")

    e2e.run_game(args, body, width, height, whole=False)


def scale_too_large(e2e, args, width, height):
    """--scale 4 on a screen that holds only scale 1: one line on standard
    error, and the title page and its buttons at scale 1 in the middle."""
    def body(game):
        game.window()
        page = e2e.check_title_page(game)
        err = game.session.read("game.err")
        lines = [l for l in err.splitlines() if "does not fit" in l]
        e2e.check(len(lines) == 1 and "scale 4" in lines[0] and "scale 1" in lines[0],
                  f"standard error should say once that scale 4 became 1: {err!r}")
        game.click(*page.centre_of("TitleRules"))
        game.check_screen(game.title(1).shown, "the rules page at scale 1", 15)
        game.session.x_ok(args.wmclose, game.window())
        e2e.check(game.wait_exit() == 0, "the game did not end with 0 on a close request")
        print(f"--scale 4 on {width}x{height}: {lines[0]!r}; the title page and Rules at scale 1")

    e2e.run_game(args, body, width, height, options=["--scale", "4"], scale=1)


def check_fit_in(e2e, game, rect, frame, label):
    fit = Fit(rect[2], rect[3], rect[0], rect[1])
    check_screen(e2e, game, fit.expected(page_colours(game.args.bmp_dir, frame)), label, 15)
    return fit


def window_resized(e2e, args):
    """--window on 1920 x 1080: the largest whole multiple of the stage that
    the screen holds (1 here), in the middle; resized to 1500 x 1000 the stage
    follows at fit; Alt+Enter to full screen shows it at fit there, and back
    the window has its place and size again."""
    width, height = 1920, 1080

    def body(game):
        rect = (560, 240, 800, 600)
        wid = e2e.check_one_window(game.session, rect, "Lily Heave", decorated=True)
        game.wait_game_scene()
        check_fit_in(e2e, game, rect, 0, "the title page in the 800 x 600 window")
        game.session.x_ok("xdotool", "windowsize", "--sync", wid, "1500", "1000")
        resized = e2e.one_window_at(game.session, (560, 240, 1500, 1000), "the window resized to 1500 x 1000")
        e2e.check(resized == wid, "the resize made another window")
        fit = check_fit_in(e2e, game, (560, 240, 1500, 1000), 0, "the title page at fit in the resized window")
        # The margin is the window's own, black.
        game.check_screen([((562, 740), (0, 0, 0)), ((560 + 1499, 740), (0, 0, 0))], "the resized window's bars", 5)
        full = (0, 0, width, height)
        game.keys("alt+Return")
        e2e.check(e2e.one_window_at(game.session, full, "full screen after Alt+Enter") == wid,
                  "Alt+Enter made another window")
        check_fit_in(e2e, game, full, 0, "the title page at fit in full screen")
        game.keys("alt+Return")
        e2e.check(e2e.one_window_at(game.session, (560, 240, 1500, 1000), "the window back at its place and size")
                  == wid, "Alt+Enter back made another window")
        check_fit_in(e2e, game, (560, 240, 1500, 1000), 0, "the title page at fit back in the window")
        game.click(*fit.centre(*title.Page(args.bmp_dir, 0, (0, 0)).centre_of("TitleRules")))
        check_fit_in(e2e, game, (560, 240, 1500, 1000), 1, "the rules page in the resized window")
        game.session.x_ok(args.wmclose, wid)
        e2e.check(game.wait_exit() == 0, "the game did not end with 0 on a close request")
        print("--window on 1920x1080: an 800 x 600 window in the middle; resized to 1500 x 1000 the stage shows "
              f"at {fit.shown[0]}x{fit.shown[1]}; Alt+Enter to full screen at fit and back to the same place and "
              "size; Rules pressed at fit")

    e2e.run_game(args, body, width, height, options=["--window"], whole=False)


def client_window(e2e, session):
    """The game's own window under a window manager (which frames it)."""
    def found():
        code, out, _ = session.x("xdotool", "search", "--onlyvisible", "--name", "^Lily Heave$")
        ids = out.split()
        return ids[0] if code == 0 and len(ids) == 1 else None

    return e2e.poll("the game's window under the window manager", found, 30)


def window_manager(e2e, args):
    """Under openbox: --window opens framed, the window manager maximises it
    (a double click on its title bar) and the stage follows at fit; Alt+Enter
    covers the screen and comes back to the maximised place and size."""
    width, height = 1920, 1080

    def body(game):
        game.session.start_xvfb(width, height, 24)
        game.session.start(["openbox", "--sm-disable"], "openbox")
        e2e.poll("openbox running", lambda: "_NET_SUPPORTING_WM_CHECK" in game.session.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")[1] and "window id" in game.session.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")[1], 20)
        game.process = game.session.start([args.program, "--window"], "game")
        wid = client_window(e2e, game.session)
        rect = e2e.poll("the window at 800 x 600", lambda: (lambda g: g if g[2:] == (800, 600) else None)(
            e2e.geometry(game.session, wid)), 20)
        game.wait_game_scene()
        check_fit_in(e2e, game, rect, 0, "the title page in the framed window")
        full = (0, 0, width, height)
        for label in ("framed", "maximised"):
            if label == "maximised":
                # openbox maximises a window on a double click on its title bar.
                game.session.x_ok("xdotool", "mousemove", "--sync", str(rect[0] + 300), str(rect[1] - 8), "click",
                                  "--repeat", "2", "--delay", "80", "1")
                rect = e2e.poll("the window maximised", lambda: (lambda g: g if g[2] > 1800 else None)(
                    e2e.geometry(game.session, wid)), 20)
            fit = check_fit_in(e2e, game, rect, 0, f"the title page at fit in the {label} window")
            game.keys("alt+Return")
            e2e.poll("full screen", lambda: e2e.geometry(game.session, wid) == full, 20)
            check_fit_in(e2e, game, full, 0, "the title page at fit in full screen")
            game.keys("alt+Return")
            try:
                e2e.poll(f"the {label} window back", lambda: e2e.geometry(game.session, wid) == rect, 20)
            except e2e.Failure:
                raise e2e.Failure(f"back from full screen the {label} window is at "
                                  f"{e2e.geometry(game.session, wid)}, not at {rect} where it was")
            check_fit_in(e2e, game, rect, 0, f"the title page at fit back in the {label} window")
        game.session.x_ok(args.wmclose, wid)
        e2e.check(game.wait_exit() == 0, "the game did not end with 0 on a close request")
        print(f"openbox: a framed 800 x 600 window, maximised to {rect} with the stage at {fit.shown[0]}x"
              f"{fit.shown[1]}; both times Alt+Enter to full screen and back to the same place and size")

    e2e.run_game(args, body, width, height, start=False, whole=False)


# Every order of maximise, un-maximise and Alt+Enter there and back, the
# maximise before the un-maximise and the Alt+Enter to full screen before the
# one back.
ROUND_TRIPS = [("max", "unmax", "alt", "alt"), ("max", "alt", "unmax", "alt"), ("max", "alt", "alt", "unmax"),
               ("alt", "max", "unmax", "alt"), ("alt", "max", "alt", "unmax"), ("alt", "alt", "max", "unmax")]


class ManagedWindow:
    """The game's window as openbox manages it: place, size, frame and state."""

    def __init__(self, e2e, session, wid, width, height):
        self.e2e, self.session, self.wid = e2e, session, wid
        self.screen = (0, 0, width, height)

    def read(self):
        """(client rectangle, frame rectangle, maximised, full screen)."""
        x, y, w, h = self.e2e.geometry(self.session, self.wid)
        props = self.session.x_ok("xprop", "-id", self.wid, "_NET_FRAME_EXTENTS", "_NET_WM_STATE")
        extents = re.search(r"_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)", props)
        left, right, top, bottom = (int(v) for v in extents.groups()) if extents else (0, 0, 0, 0)
        state = props.split("_NET_WM_STATE", 1)[1] if "_NET_WM_STATE(ATOM)" in props else ""
        maximised = "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state
        return (x, y, w, h), (x - left, y - top, w + left + right, h + top + bottom), maximised, \
            "_NET_WM_STATE_FULLSCREEN" in state

    def frame_on_screen(self, frame):
        x, y, w, h = frame
        return x >= 0 and y >= 0 and x + w <= self.screen[2] and y + h <= self.screen[3]

    def wait(self, what, good, label):
        """Polls until good(client, frame, maximised, full) holds with the
        frame on the screen; returns the reading."""
        seen = []

        def settled():
            reading = self.read()
            seen[:] = [reading]
            return reading if good(*reading) and self.frame_on_screen(reading[1]) else None

        try:
            return self.e2e.poll(f"{label}: {what}", settled, 20, interval=0.1)
        except self.e2e.Failure:
            client, frame, maximised, full = seen[0]
            raise self.e2e.Failure(f"{label}: not {what}: the window is at {client}, its frame at {frame}"
                                   f"{', maximised' if maximised else ''}{', full screen' if full else ''}")


def window_round_trips(e2e, args):
    """Under openbox on 1366 x 768: a 900 x 600 window moved to (101, 70) goes
    through maximise, un-maximise and Alt+Enter there and back, in every
    order, and comes back where it was at its size; its frame is never off
    the screen, and the stage is drawn at fit in it again."""
    width, height = 1366, 768

    def body(game):
        game.session.start_xvfb(width, height, 24)
        game.session.start(["openbox", "--sm-disable"], "openbox")
        e2e.poll("openbox running", lambda: "window id" in game.session.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")[1], 20)
        game.process = game.session.start([args.program, "--window"], "game")
        wid = client_window(e2e, game.session)
        window = ManagedWindow(e2e, game.session, wid, width, height)
        game.wait_game_scene()
        # The frame's corner at (101, 70) and the window 900 x 600.
        game.session.x_ok("xdotool", "windowsize", "--sync", wid, "900", "600")
        game.session.x_ok("xdotool", "windowmove", "--sync", wid, "101", "70")
        home, home_frame, _, _ = window.wait("900 x 600 with its frame at (101, 70)",
                                             lambda c, f, m, full: c[2:] == (900, 600) and f[:2] == (101, 70)
                                             and not m and not full, "placing")
        maximised_at = None
        for order in ROUND_TRIPS:
            label = ", ".join(order)
            full = False
            for step in order:
                if step == "alt":
                    game.keys("alt+Return")
                    full = not full
                else:
                    game.session.x_ok("wmctrl", "-i", "-r", wid, "-b",
                                      ("add" if step == "max" else "remove") + ",maximized_vert,maximized_horz")
                if full:
                    # While it covers the screen, a window manager may take a
                    # (un-)maximise for later or leave it: either way the
                    # window stays full screen.
                    window.wait("full screen", lambda c, f, m, fs: fs and c == window.screen, f"{label} ({step})")
                elif step == "max":
                    client, _, _, _ = window.wait("maximised", lambda c, f, m, fs: m and not fs and c[2] == width,
                                                  f"{label} ({step})")
                    maximised_at = maximised_at or client
                else:
                    # Un-maximised, or back from full screen: where it was
                    # before, maximised or not.
                    window.wait("back where it was", lambda c, f, m, fs: not fs and (
                        c == maximised_at if m else c == home), f"{label} ({step})")
            if window.read()[2]:
                # A maximise that came while the window covered the screen
                # is undone by one more un-maximise.
                game.session.x_ok("wmctrl", "-i", "-r", wid, "-b", "remove,maximized_vert,maximized_horz")
            window.wait(f"back at {home}", lambda c, f, m, fs: c == home and not m and not fs, label)
            check_fit_in(e2e, game, home, 0, f"the title page at fit after {label}")
        game.session.x_ok(args.wmclose, wid)
        e2e.check(game.wait_exit() == 0, "the game did not end with 0 on a close request")
        print(f"openbox on {width}x{height}: a 900 x 600 window at {home} (frame at {home_frame[:2]}), maximised to "
              f"{maximised_at}; {len(ROUND_TRIPS)} orders of maximise, un-maximise and Alt+Enter there and back "
              "each brought it back to the same place and size, its frame always on the screen")

    e2e.run_game(args, body, width, height, start=False, whole=False)


def scenarios(e2e):
    """The scenarios of this module, for e2e.py's table; e2e is that module."""
    return {
        "fit-1920x1080": lambda a: fit_title(e2e, a, 1920, 1080),
        "fit-1366x768": lambda a: fit_title(e2e, a, 1366, 768),
        "fit-1280x1024": lambda a: fit_title(e2e, a, 1280, 1024),
        "scale-too-large-1024x768": lambda a: scale_too_large(e2e, a, 1024, 768),
        "scale-too-large-1920x1080": lambda a: scale_too_large(e2e, a, 1920, 1080),
        "fit-window-resized": lambda a: window_resized(e2e, a),
        "fit-window-manager": lambda a: window_manager(e2e, a),
        "window-round-trips": lambda a: window_round_trips(e2e, a),
    }
