"""The title page with its frog, the frog's twitching limbs and blinking eyes,
the rules page, the title buttons, the two hints and the round signs.

The title page is drawn once, in stage coordinates, as a whole scene. The page
picture and every limb picture are windows onto that one scene: a limb sprite
is shown in mask mode 0, so its picture is the page's own pixels under its
rectangle with the limb in one of its two poses. Everything that differs
between a limb's poses lies inside that limb's window, so the window's edges
always match the page around it.
"""
from pages_common import *  # noqa: F401,F403 - the palette and helpers
from pages_critters import frog_face, lily_pad, water_lily

# Sprite homes on the stage (x, y) and the canvas sizes chosen for them.
PAGE = (400, 250, 540, 420)
ARM_L = (310, 182, 60, 72)
ARM_R = (490, 182, 60, 72)
LEG_L = (340, 320, 50, 60)
LEG_R = (462, 317, 50, 60)
EYE_L = (370, 138)
EYE_R = (432, 138)
EYE_WHITE_R = 14


def window(sprite):
    x, y, w, h = sprite
    return x - w // 2, y - h // 2, w, h


# The page's frame starts this many rows below its canvas top: the frog icons
# of the field end at stage row 46, and the page must not cut into them.
PAGE_TOP_GAP = 8


def page_frame():
    x, y, w, h = window(PAGE)
    y, h = y + PAGE_TOP_GAP, h - PAGE_TOP_GAP
    out = rect(x + 1.5, y + 1.5, w - 3, h - 3, GREEN, 22, INK, 3)
    out += rect(x + 12, y + 12, w - 24, h - 24, CREAM, 14, INK, 2.5)
    # leaf-vein dashes around the green border
    out += rect(x + 6.5, y + 6.5, w - 13, h - 13, "none", 18, GREEN_L, 1.5,
                ' stroke-dasharray="10 8"')
    return out


# --- the frog -----------------------------------------------------------------

def limb(points, width=12):
    """A limb as a thick rounded stroke: dark outline first, then green."""
    d = "M" + " L".join("%g,%g" % p for p in points)
    return (path(d, "none", INK, width + 6)
            + path(d, "none", GREEN, width))


def hand(cx, cy, spread):
    """A mitten hand with three round fingertips; `spread` opens the fingers."""
    out = ""
    for i, a in enumerate((-1, 0, 1)):
        fx, fy = cx + a * (5 + spread), cy - 6 - (2 if a == 0 else 0) + abs(a) * (2 - spread)
        out += circle(fx, fy, 4, GREEN, INK, 2)
    out += circle(cx, cy, 7.5, GREEN, INK, 2.5)
    return out


def arm(side, pose):
    """side -1 left, +1 right (mirrored about x = 400)."""
    def mx(x):
        return x if side < 0 else 800 - x
    shoulder, elbow = (346, 234), (322, 206)
    hands = [(300, 168), (293, 186)]
    hx, hy = hands[pose]
    out = limb([(mx(shoulder[0]), shoulder[1]), (mx(elbow[0]), elbow[1]), (mx(hx), hy)])
    out += hand(mx(hx), hy, 2 if pose else 0)
    return out


def leg(side, pose):
    """side -1 left, +1 right; the right leg stands 3 px higher, as its sprite does."""
    def mx(x):
        return x if side < 0 else 802 - x
    dy = 0 if side < 0 else -3
    out = ellipse(mx(352), 300 + dy, 21, 17, GREEN, INK, 3)          # thigh
    out += path("M%g,%g Q%g,%g %g,%g" % (mx(340), 296 + dy, mx(352), 290 + dy, mx(364), 298 + dy),
                "none", GREEN_D, 2)
    ankle = [(mx(344), 326 + dy), (mx(343), 322 + dy)][pose]
    toes = [[(322, 340), (334, 343), (347, 342)], [(321, 330), (329, 337), (340, 340)]][pose]
    for tx, ty in toes:
        out += limb([ankle, (mx(tx), ty + dy)], 5)
    for tx, ty in toes:
        out += circle(mx(tx), ty + dy, 3.5, GREEN, INK, 2)
    return out


def frog(arms=(0, 0), legs=(0, 0)):
    out = leg(-1, legs[0]) + leg(1, legs[1])
    shapes = [
        lambda f, st, sw: ellipse(401, 268, 68, 60, f, st, sw),  # body
        lambda f, st, sw: ellipse(401, 180, 82, 46, f, st, sw),  # head
        lambda f, st, sw: circle(EYE_L[0], EYE_L[1], 21, f, st, sw),
        lambda f, st, sw: circle(EYE_R[0], EYE_R[1], 21, f, st, sw),
    ]
    out += union(shapes, GREEN, 3)
    out += ellipse(401, 280, 46, 42, "#d8f5a8", INK, 2)                 # belly
    out += path("M330,166 Q346,146 368,160", "none", GREEN_L, 3)        # head highlight
    # a wide open grin with a tongue
    out += path("M346,192 Q401,244 456,192 Q401,212 346,192 Z", RED_D, INK, 2.5)
    out += path("M384,214 Q401,206 418,214 Q401,228 384,214 Z", PINK, None)
    out += ellipse(334, 198, 9, 5, PINK, None) + ellipse(468, 198, 9, 5, PINK, None)
    out += circle(393, 171, 2, INK, None) + circle(409, 171, 2, INK, None)
    for ex, ey in (EYE_L, EYE_R):
        out += circle(ex, ey, EYE_WHITE_R, WHITE, INK, 2.5)
    out += arm(-1, arms[0]) + arm(1, arms[1])
    return out


# --- the title page -------------------------------------------------------------

def title_decor():
    out = text(402, 107, "LILYFLING", 52, GREEN_D, stroke=GREEN_D, sw=8)
    out += text(400, 104, "LILYFLING", 52, YELLOW, stroke=INK, sw=7)
    # a water lily on its pad at the left, a bull's-eye pad at the right
    out += lily_pad(205, 224, 52, 16, sw=2.5, notch=0.6, angle=-60)
    out += water_lily(205, 216, 30)
    out += mini_target(596, 236, 50, 16)
    out += line(620, 234, 620, 184, INK, 3)
    out += path("M620,186 L652,194 L620,204 Z", RED, INK, 2)
    out += text(632, 199, "100", 9, WHITE)
    # the frog's shout
    out += path("M534,122 Q534,108 548,108 L640,108 Q654,108 654,122 L654,142 Q654,156 640,156 "
                "L560,156 L540,170 L546,156 Q534,156 534,142 Z", WHITE, INK, 2.5)
    out += text(594, 139, fits("Fling me!", 17, 112), 17, RED_D)
    out += text(400, 388, fits("Fling the frogs onto the target!", 20, 500), 20, GREEN_DD)
    out += text(400, 414, fits("Press PLAY to start, or RULES to learn how.", 14, 500), 14, GREY_D)
    out += text(400, 436, "\u00a9 1999 Zubwick Pond Games", 12, GREY_D)
    return out


def title_scene(arms=(0, 0), legs=(0, 0)):
    return page_frame() + title_decor() + frog(arms, legs)


def cut(name, sprite, body, comment):
    x, y, w, h = window(sprite)
    write(name, w, h, group(body, "translate(%d,%d)" % (-x, -y)), comment)


def title_pictures():
    cut("TitlePager1", PAGE, title_scene(),
        "title page; mask mode 1; the limbs and eyes are sprites laid over it")
    for name, sprite, pose in (("ArmL1", ARM_L, ((0, 0), (0, 0))), ("ArmL2", ARM_L, ((1, 0), (0, 0))),
                               ("ArmR1", ARM_R, ((0, 0), (0, 0))), ("ArmR2", ARM_R, ((0, 1), (0, 0))),
                               ("LegL1", LEG_L, ((0, 0), (0, 0))), ("LegL2", LEG_L, ((0, 0), (1, 0))),
                               ("LegR1", LEG_R, ((0, 0), (0, 0))), ("LegR2", LEG_R, ((0, 0), (0, 1)))):
        cut(name, sprite, title_scene(*pose),
            "the title frog's limb, a window onto the title page; mask mode 0")


def eyes():
    w = h = 24
    b = circle(12, 12, 6, INK, None) + circle(10, 10, 2, WHITE, None)
    write("Pupil", w, h, b, "pupil over the title frog's eye white (radius 14); mask mode 1 in both eyes")
    for name, side in (("LeftEyelid", -1), ("RightEyelid", 1)):
        w = h = 40
        b = circle(20, 20, 16.5, GREEN, INK, 2.5)
        b += path("M6,17 Q20,7 34,17", "none", GREEN_D, 2)
        b += path("M5.5,22 Q20,31 34.5,22", "none", INK, 3)
        for x in (12, 20, 28):
            b += line(x, 26.5 + (1 if x == 20 else 0), x + side * 1.5 + (x - 20) * 0.2, 31.5, INK, 2)
        write(name, w, h, b, "closed lid over the title frog's eye; mask mode 1")


# --- the rules page ----------------------------------------------------------------

def icon_gauge(cx, cy):
    """The play field's gauge, small: a wooden tube with the power bands, red at
    the top to green at the bottom, and the red slider bar across it."""
    out = rect(cx - 6, cy - 17, 12, 34, "#b67c3c", 4, INK, 2)
    for i, colour in enumerate(("#e83a2a", "#f6852a", "#ffd23a", "#b8e04a", "#5cbf3a")):
        out += rect(cx - 2.5, cy - 13 + i * 5.2, 5, 5.2, colour, 0, stroke=None)
    out += rect(cx - 2.5, cy - 13, 5, 26, "none", 1, INK, 1)
    out += rect(cx - 10, cy + 1, 14, 5, RED, 1, INK, 1.5)
    return out


def icon_key(cx, cy):
    return (rect(cx - 15, cy - 10, 30, 20, PAPER, 5, INK, 2)
            + rect(cx - 11, cy + 3, 22, 3, GREY, 1.5, stroke=None))


def mini_target(cx, cy, rx, ry):
    """The floating target of the pond, small: red and white rings, yellow middle."""
    out = ellipse(cx, cy + ry * 0.35, rx, ry, RED_D, INK, 2.5)
    out += ellipse(cx, cy, rx, ry, RED, INK, 2.5)
    for k, fill in ((0.75, WHITE), (0.5, RED), (0.25, YELLOW)):
        out += ellipse(cx, cy, rx * k, ry * k, fill, None)
    return out


def icon_pad(cx, cy):
    return mini_target(cx, cy, 16, 7)


def icon_hazard(cx, cy):
    return (path("M%g,%g L%g,%g L%g,%g Z" % (cx, cy - 13, cx + 14, cy + 11, cx - 14, cy + 11),
                 YELLOW, INK, 2.5)
            + text(cx, cy + 8, "!", 16, INK))


RULES = [
    (icon_gauge, ["The slider runs up and down the gauge on the left."]),
    (icon_key, ["Stop it with SPACE, ENTER or a click to fling a frog.",
                "The higher the slider stops, the farther it flies."]),
    (icon_pad, ["A frog that lands on the target scores 25 points.",
                "Its middle third is a bull's-eye: 100 points!"]),
    (lambda x, y: frog_face(x, y + 4, 0.5, look=(1, 0)),
     ["Ten frogs make a round. Two bull's-eyes in a",
      "round take you on to the next one."]),
    (icon_hazard, ["Look out for birds, hungry fish, the",
                   "alligator and the spikes on the wall!"]),
]


def rules_page():
    x, y, w, h = window(PAGE)
    b = page_frame()
    b += text(402, 97, "HOW TO PLAY", 40, GREEN_D, stroke=GREEN_D, sw=8)
    b += text(400, 94, "HOW TO PLAY", 40, YELLOW, stroke=INK, sw=6)
    for i, (icon, rows) in enumerate(RULES):
        top = 132 + i * 50 + (10 if len(rows) == 1 else 0)
        b += icon(180, top - 4 + (10 if len(rows) > 1 else 0))
        # the last rule stays left of the OK button
        b += lines(208, top, rows, 16, 20, INK, anchor="start", width=430 if i < 4 else 290)
    b += text(400, 410, fits("ESC or the QUIT button ends a game.", 14, 400), 14, GREY_D)
    b += text(400, 432, fits("Click OK or press any key to go back.", 14, 400), 14, GREY_D)
    write("HelpPage2", w, h, group(b, "translate(%d,%d)" % (-x, -y)),
          "rules page: the title page's second picture, same canvas; mask mode 1")


# --- buttons, hints and signs -------------------------------------------------------

def title_buttons():
    for base, rows, scheme, w, h, size in (("Play", ["PLAY"], "green", 70, 36, 18),
                                           ("Rules", ["RULES"], "blue", 60, 36, 13),
                                           ("Exit", ["EXIT"], "red", 60, 36, 15)):
        for suffix, on in (("Off", False), ("On", True)):
            write(base + suffix, w, h, button(w, h, rows, scheme, on, size),
                  "title page button, %s look; mask mode 1" % ("lit" if on else "resting"))
    for name, on in (("OK1", False), ("OK2", True)):
        write(name, 76, 40, button(76, 40, ["OK"], "green", on, 20),
              "rules page OK button, %s look; mask mode 1" % ("lit" if on else "resting"))


def bubble(x, y, w, h, tail):
    """A speech bubble: rounded body plus a tail polygon, outlined as one."""
    shapes = [lambda f, st, sw: rect(x, y, w, h, f, 12, st, sw),
              lambda f, st, sw: path("M" + " L".join("%g,%g" % p for p in tail) + " Z", f, st, sw)]
    return union(shapes, PAPER, 2.5)


def hints():
    # Hint1a stands right of the gauge and points left at it.
    w, h = 130, 140
    b = bubble(17, 2, 111, 136, [(18, 56), (2, 70), (18, 84)])
    b += text(72.5, 21, fits("HOW TO THROW", 12, 100), 12, RED_D)
    b += lines(72.5, 42, ["Stop the slider", "with SPACE,", "ENTER or a", "mouse click."], 13, 17,
               INK, width=102)
    b += lines(72.5, 113, ["Higher means", "farther!"], 12, 15, GREEN_DD, width=102)
    write("Hint1a", w, h, b, "hint pointing left at the gauge; mask mode 1")
    # Hint2 stands above the target and points down at its middle.
    w, h = 200, 110
    b = bubble(2, 2, 196, 90, [(88, 90), (99, 108), (112, 90)])
    b += text(100, 20, fits("WHAT SCORES", 13, 180), 13, RED_D)
    b += lines(100, 38, ["On the target: 25", "Middle third: 100!"], 14, 17, INK, width=184)
    b += lines(100, 72, ["Two bull's-eyes a round", "take you to the next."], 12, 14, GREEN_DD,
               width=184)
    write("Hint2", w, h, b, "hint pointing down at the target; mask mode 1")


def signs():
    w, h = 360, 200
    for name, fill, rim, title, size, rows in (
            ("GameOverSign", RED, YELLOW, "GAME OVER", 48, ["Fewer than two bull's-eyes this round."]),
            ("NextRoundSign", GREEN_D, YELLOW, "NEXT ROUND!", 42, ["Two bull's-eyes or more. Well flung!"])):
        b = panel(4, 12, w - 8, h - 24, fill, 22, sw=3.5, rim=rim)
        for bx, by in ((20, 28), (w - 20, 28), (20, h - 28), (w - 20, h - 28)):
            b += circle(bx, by, 4.5, GREY, INK, 2)
        b += text(w / 2, 92, fits(title, size, w - 50), size, YELLOW, stroke=INK, sw=7)
        b += lines(w / 2, 126, rows, 16, 20, WHITE, width=w - 50, stroke=INK, sw=3)
        b += text(w / 2, 160, fits("Press a key or click to go on.", 14, w - 60), 14, YELLOW_L,
                  stroke=INK, sw=3)
        write(name, w, h, b, "round-end sign; mask mode 1")


def run():
    title_pictures()
    eyes()
    rules_page()
    title_buttons()
    hints()
    signs()


if __name__ == "__main__":
    run()
