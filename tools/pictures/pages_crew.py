"""The About page and the hidden crew page: the studio's message and address,
the return button, the six crew portraits with their info lines and secret
green pictures, the crew banner and the dancing pizza.

Both pages stand on the black stage; every picture here is shown in mask
mode 1, so the artwork sits on a transparent surround with a dark outline.
The portraits look to the left: their highlighted look is the same picture
mirrored by the loader, so on hover each critter turns to the right.
"""
from pages_common import *  # noqa: F401,F403 - the palette and helpers
from pages_critters import frog_face, lily_pad, water_lily
from pages_end import STUDIO, STREET, WEB, PHONE


# --- About page -------------------------------------------------------------------

def about_message():
    w, h = 560, 240
    b = rect(1.5, 1.5, w - 3, h - 3, GREEN, 20, INK, 3)
    b += rect(10, 10, w - 20, h - 20, CREAM, 13, INK, 2.5)
    b += text(w / 2, 46, fits("ABOUT " + STUDIO.upper(), 24, w - 120), 24, YELLOW, stroke=INK, sw=5)
    b += lines(w / 2, 82, ["We are six critters who make games in an old",
                           "boathouse on the edge of Reedmarsh Pond."], 15, 19, INK, width=w - 120)
    b += lines(w / 2, 130, ["Lilyfling is our cheer for the frogs next door. Every throw",
                            "was tested with rubber frogs: no real frog was ever flung!"],
               15, 19, INK, width=w - 60)
    b += lines(w / 2, 178, ["Thank you for playing. Feed the fish, mind the",
                            "alligator, and keep flinging!"], 15, 19, GREEN_DD, width=w - 120)
    b += frog_face(46, 206, 0.55, look=(2, -1))
    b += water_lily(w - 44, 214, 18)
    b += star(42, 40, 9, YELLOW) + star(w - 42, 40, 9, YELLOW)
    write("ZUBMess2", w, h, b, "About page message; mask mode 1")


def address():
    w, h = 420, 44
    b = panel(0, 0, w, h, GREEN_DD, 12, rim=GREEN)
    b += text(w / 2, 20, fits(STUDIO + " \u00b7 " + STREET, 14, w - 24), 14, YELLOW_L)
    b += text(w / 2, 36, fits(WEB + " \u00b7 " + PHONE, 13, w - 24), 13, WHITE)
    write("ZUBAddress", w, h, b, "studio address card (fictional); mask mode 1 on the About and crew pages")


def return_buttons():
    for name, on in (("OtherOK1", False), ("OtherOK2", True)):
        write(name, 96, 44, button(96, 44, ["OK"], "green", on, 20),
              "return button of the About and crew pages, %s look; mask mode 1"
              % ("lit" if on else "resting"))


# --- crew portraits -------------------------------------------------------------------

PORTRAIT = 56
CX = CY = PORTRAIT / 2


def framed(bg, inner):
    """A round badge: coloured disc, the critter clipped to it, outline on top."""
    clip = '<clipPath id="disc"><circle cx="%g" cy="%g" r="24"/></clipPath>' % (CX, CY)
    return (clip + circle(CX, CY, 25.5, bg, None)
            + group(inner, extra=' clip-path="url(#disc)"')
            + circle(CX, CY, 25, "none", INK, 3))


def crown(x, y, s=1.0, rot=-15):
    d = "M0,10 L0,0 L5,5 L9,-2 L13,5 L18,0 L18,10 Z"
    return group(path(d, YELLOW, INK, 1.8) + circle(9, 6, 1.6, RED, None),
                 "translate(%g,%g) rotate(%g) scale(%g)" % (x, y, rot, s))


def eye(x, y, r, look=-1):
    return circle(x, y, r, WHITE, INK, 1.5) + circle(x + look * r * 0.35, y, r * 0.5, INK, None)


def orsol():
    b = frog_face(28, 34, 0.72, look=(-2.5, 0))
    b += ellipse(28, 55, 18, 8, GREEN, INK, 2)
    b += crown(11, 9, 0.9, -18)
    return framed(SKY, b)


def pell():
    b = ellipse(30, 54, 17, 10, YELLOW, INK, 2)
    b += circle(31, 31, 14, YELLOW, INK, 2.5)
    b += path("M19,32 Q7,31 5,36 Q9,41 20,38 Z", ORANGE, INK, 2)
    b += eye(25, 27, 4.5)
    b += path("M34,21 Q32,11 22,14", "none", INK, 1.5)  # a curl of feather
    b += group(ellipse(0, 0, 13, 5, RED, INK, 2) + circle(0, -6, 2, RED_D, INK, 1),
               "translate(35,17) rotate(12)")
    return framed(PINK_L, b)


def tove():
    b = ellipse(40, 52, 22, 15, GREEN_D, INK, 2.5)
    for x, y in ((33, 46), (45, 44), (39, 55), (51, 54)):
        b += circle(x, y, 4, GREEN, INK, 1.2)
    b += ellipse(24, 30, 14, 12.5, "#8fcf7a", INK, 2.5)
    b += circle(18, 28, 5, "#eaf8ff", INK, 2) + circle(30, 28, 5, "#eaf8ff", INK, 2)
    b += line(23, 28, 25, 28, INK, 2)
    b += circle(16.5, 28, 2, INK, None) + circle(28.5, 28, 2, INK, None)
    b += path("M17,37 Q22,40 27,37", "none", INK, 1.8)
    return framed(YELLOW_L, b)


def quillan():
    spikes = "M30,12 L36,6 L38,14 L45,10 L44,18 L52,18 L47,25 L54,29 L47,33 L53,39 L45,41 L47,49 L39,46 L36,54 L30,48 Z"
    b = path(spikes, BROWN_D, INK, 2)
    b += ellipse(26, 32, 15, 13, BROWN_L, INK, 2.5)
    b += path("M14,30 Q5,34 8,38 Q13,40 16,37 Z", BROWN_L, INK, 2)
    b += circle(7, 36, 2.5, INK, None)
    b += eye(22, 27, 4)
    b += path("M14,22 Q26,4 40,20", "none", INK, 4) + path("M14,22 Q26,4 40,20", "none", GREY, 2)
    b += rect(34, 18, 9, 12, RED, 3, INK, 2)
    return framed(GREEN_L, b)


def sorrel():
    tail = "M34,52 Q58,50 52,26 Q48,10 36,16 Q46,22 42,34 Q38,44 30,44 Z"
    b = path(tail, ORANGE, INK, 2.5)
    b += path("M44,22 Q48,30 44,38", "none", ORANGE_D, 2)
    b += path("M16,20 L18,8 L25,17 Z", ORANGE, INK, 2) + path("M26,18 L31,7 L35,18 Z", ORANGE, INK, 2)
    b += circle(25, 30, 13, ORANGE, INK, 2.5)
    b += ellipse(19, 36, 7, 5, CREAM, None)
    b += circle(12, 33, 2.2, INK, None)
    b += eye(21, 27, 4)
    b += ellipse(28, 56, 12, 8, ORANGE, INK, 2)
    return framed(PURPLE_L, b)


def wendal():
    b = ellipse(30, 54, 18, 9, RED_L, INK, 2)
    b += ellipse(28, 34, 18, 11, RED_L, INK, 2.5)
    for x, y in ((34, 30), (40, 36), (30, 40)):
        b += circle(x, y, 2.2, YELLOW, None)
    b += eye(17, 26, 4.5) + eye(28, 24, 4.5)
    b += path("M12,37 Q18,40 24,37", "none", INK, 1.8)
    b += line(13, 50, 6, 57, BROWN_D, 3.5)
    b += circle(16, 46, 6.5, "#dff6ff", INK, 2.2)
    return framed("#9fe8dc", b)


CREW = [
    ("Orsol", orsol, "Head frog and director"),
    ("Pell", pell, "Pictures and paint"),
    ("Tove", tove, "Code, slow but sure"),
    ("Quillan", quillan, "Sound, music and ribbits"),
    ("Sorrel", sorrel, "Producer, acorn keeper"),
    ("Wendal", wendal, "Tester, bug collector"),
]


def portraits():
    for name, draw, _ in CREW:
        write(name, PORTRAIT, PORTRAIT, draw(),
              "crew portrait; its mirrored copy is the hover look; mask mode 1")


def info_lines():
    w, h = 360, 40
    for name, _, role in CREW:
        b = panel(0, 0, w, h, NAVY, 12, rim=YELLOW_D)
        nw, rw = text_width(name.upper(), 18), text_width(role, 14)
        x0 = (w - (nw + 14 + rw)) / 2
        assert nw + 14 + rw <= w - 24, name
        b += text(x0, 26, name.upper(), 18, YELLOW, anchor="start")
        b += text(x0 + nw + 14, 25, role, 14, WHITE, anchor="start")
        write(name + "Info", w, h, b, "info line shown while the pointer is on the portrait; mask mode 1")


# --- the secret green pictures ------------------------------------------------------------

GREEN_BG = "#5cc45a"


def green_card(name, caption, art):
    w, h = 200, 180
    b = rect(1.5, 1.5, w - 3, h - 3, GREEN_BG, 16, INK, 3)
    b += rect(7, 7, w - 14, h - 14, "none", 11, GREEN_L, 2)
    b += art
    b += rect(10, 138, w - 20, 32, GREEN_DD, 10, INK, 2.5)
    b += text(w / 2, 160, fits(caption, 15, w - 32), 15, YELLOW)
    write(name + "Green", w, h, b, "secret picture after ten clicks on the portrait; mask mode 1")


def green_orsol():
    a = frog_face(92, 86, 2.0, smile=True, pupils=False)
    for x in (62, 122):
        a += rect(x - 17, 47, 34, 20, INK, 8, INK, 2)
        a += rect(x - 11, 50, 10, 4, WHITE, 2, stroke=None, extra=' opacity="0.6"')
    a += line(79, 56, 105, 56, INK, 4)
    a += crown(76, 14, 1.6, -8)
    # a tall drink with a little umbrella
    a += path("M150,84 L176,84 L171,128 L155,128 Z", ORANGE, INK, 2.5)
    a += line(166, 84, 172, 66, INK, 2)
    a += path("M160,70 Q172,56 184,70 Z", PINK, INK, 2)
    return a


def green_pell():
    a = line(60, 60, 44, 132, BROWN_D, 5) + line(140, 60, 156, 132, BROWN_D, 5)
    a += rect(46, 18, 108, 92, PAPER, 4, INK, 3)
    # the masterpiece: a lopsided frog in five strokes
    a += circle(98, 66, 24, GREEN_L, INK, 2)
    a += circle(84, 44, 8, WHITE, INK, 2) + circle(112, 48, 10, WHITE, INK, 2)
    a += circle(85, 45, 3, INK, None) + circle(115, 50, 3, INK, None)
    a += path("M82,76 Q100,92 118,72", "none", INK, 2.5)
    a += path("M60,102 L70,88 L76,100", "none", RED, 3)
    a += line(150, 120, 180, 80, BROWN, 5) + circle(181, 78, 5, PINK, INK, 2)
    return a


def green_tove():
    a = rect(36, 96, 128, 34, GREY, 6, INK, 3)
    for i in range(7):
        for j in range(2):
            a += rect(44 + i * 17, 102 + j * 13, 13, 9, WHITE, 2, INK, 1.2)
    a += path("M60,98 Q60,44 112,44 Q164,44 164,98 Z", GREEN_D, INK, 3)
    for x, y in ((88, 68), (112, 58), (136, 68), (100, 86), (124, 86)):
        a += circle(x, y, 9, GREEN, INK, 1.5)
    a += ellipse(50, 92, 18, 13, "#8fcf7a", INK, 2.5)
    a += path("M38,90 Q43,94 48,90 M52,88 Q57,92 62,88", "none", INK, 2)
    a += text(36, 50, "Z", 20, WHITE, stroke=INK, sw=3) + text(22, 32, "z", 16, WHITE, stroke=INK, sw=3)
    return a


def green_quillan():
    a = rect(28, 30, 62, 100, INK, 8, INK, 3)
    a += circle(59, 58, 18, GREY_D, INK, 2) + circle(59, 58, 8, GREY, INK, 2)
    a += circle(59, 106, 12, GREY_D, INK, 2) + circle(59, 106, 5, GREY, INK, 2)
    for x, y, s in ((116, 64, 1.0), (150, 44, 1.2), (140, 100, 0.9)):
        a += group(ellipse(0, 0, 7, 5, YELLOW, INK, 2) + line(6, -1, 6, -28, INK, 2.5)
                   + path("M6,-28 Q16,-22 14,-12", "none", INK, 2.5),
                   "translate(%g,%g) scale(%g)" % (x, y, s))
    a += text(148, 128, "RIBBIT!", 16, PINK, stroke=INK, sw=3.5)
    return a


def acorn(x, y, s=1.0):
    return group(ellipse(0, 8, 10, 12, BROWN_L, INK, 2) + path("M-12,0 Q0,-10 12,0 Z", BROWN_D, INK, 2)
                 + line(0, -6, 2, -11, INK, 2), "translate(%g,%g) scale(%g)" % (x, y, s))


def green_sorrel():
    a = rect(34, 18, 132, 112, PAPER, 6, INK, 3)
    a += text(100, 40, "BUDGET", 16, INK)
    a += line(46, 48, 154, 48, INK, 2)
    a += acorn(70, 78) + acorn(100, 78) + acorn(130, 78)
    a += text(100, 120, "= everything", 13, RED_D)
    return a


def green_wendal():
    a = rect(58, 26, 84, 104, "#dff6ff", 14, INK, 3)
    a += rect(44, 16, 112, 16, GREY, 5, INK, 3)
    a += rect(56, 94, 88, 24, PAPER, 3, INK, 2)
    a += text(100, 110, fits("DO NOT OPEN", 10, 80), 10, RED_D)
    # the bug: a round red beetle with spots and wiggly legs
    for dy in (-8, 0, 8):
        a += line(84, 64 + dy, 116, 64 + dy, INK, 2)
    a += circle(100, 64, 16, RED, INK, 2.5)
    a += line(100, 49, 100, 79, INK, 2)
    a += circle(93, 60, 3, INK, None) + circle(107, 68, 3, INK, None)
    a += circle(100, 47, 7, INK, None)
    a += circle(97, 46, 2, WHITE, None) + circle(103, 46, 2, WHITE, None)
    return a


GREENS = [("Orsol", "BOSS ON A BREAK", green_orsol),
          ("Pell", "MY MASTERPIECE", green_pell),
          ("Tove", "COMPILING... ZZZ", green_tove),
          ("Quillan", "THE RIBBIT REMIX", green_quillan),
          ("Sorrel", "OUR WHOLE BUDGET", green_sorrel),
          ("Wendal", "BUG No. 1,016", green_wendal)]


def green_pictures():
    for name, caption, art in GREENS:
        green_card(name, caption, art())


# --- banner and pizza ---------------------------------------------------------------------

def crew_banner():
    w, h = 240, 56
    b = path("M4,16 L30,16 L30,50 L4,50 L14,33 Z", RED_D, INK, 2.5)
    b += path("M236,16 L210,16 L210,50 L236,50 L226,33 Z", RED_D, INK, 2.5)
    b += rect(22, 4, 196, 42, RED, 8, INK, 3)
    b += text(w / 2, 37, fits("THE CREW", 30, 180), 30, YELLOW, stroke=INK, sw=6)
    write("TheCrew", w, h, b, "crew page banner; mask mode 1")


def pizza(frame):
    """A dancing pizza slice; frame 0 and 1 swap the raised arm and kicking leg."""
    def limb(p1, p2):
        d = "M%g,%g Q%g,%g %g,%g" % (p1[0], p1[1], (p1[0] + p2[0]) / 2 + 6, (p1[1] + p2[1]) / 2 - 6, p2[0], p2[1])
        return path(d, "none", INK, 9) + path(d, "none", YELLOW_D, 4)
    b = ""
    arms = [((68, 84), (24, 36)), ((112, 84), (160, 112))]
    legs = [((80, 136), (52, 160)), ((100, 136), (106, 170))]
    if frame:
        arms = [((68, 84), (22, 112)), ((112, 84), (156, 34))]
        legs = [((80, 136), (74, 170)), ((100, 136), (130, 160))]
    for p1, p2 in arms:
        b += limb(p1, p2)
    for p1, p2 in legs:
        b += limb(p1, p2)
    for _, (x, y) in arms:
        b += circle(x, y, 8, WHITE, INK, 2.5)
    for _, (x, y) in legs:
        b += ellipse(x, y + 2, 11, 6, RED_D, INK, 2.5)
    # the slice: cheese triangle, crust along the top, pepperoni
    b += path("M40,44 L140,44 L90,150 Z", YELLOW, INK, 3)
    b += path("M70,92 Q73,104 76,96 M103,92 Q106,104 109,96", "none", YELLOW_D, 3)
    b += rect(32, 30, 116, 22, BROWN_L, 11, INK, 3)
    for x, y in ((62, 64), (116, 64), (90, 122), (100, 96)):
        b += circle(x, y, 7, RED, INK, 2)
    b += eye(80, 72, 6.5, 1 if frame else -1) + eye(100, 72, 6.5, 1 if frame else -1)
    b += path("M78,88 Q90,100 102,88 Z", RED_D, INK, 2)
    return b


def pizzas():
    for i in (0, 1):
        write("Pizza%d" % (i + 1), 180, 180, pizza(i), "dancing pizza, step %d of 2; mask mode 1" % (i + 1))


def run():
    about_message()
    address()
    return_buttons()
    portraits()
    info_lines()
    green_pictures()
    crew_banner()
    pizzas()


if __name__ == "__main__":
    run()
