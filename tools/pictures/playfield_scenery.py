"""Scenery and furniture of the pond: sky, weeds, clouds, water, score board,
Quit button, frog icons, gauge, slider, target, platform, spikes, catapult and
the points labels.

Sizes that the game's rules read (opaque rectangles) are noted beside each
picture; tools/pictures/check_playfield.py checks them on the rendered pictures.
"""

import math

from playfield_common import *  # noqa: F401,F403 (colours and helpers)


# Sky blues taken from the game palette so that quantising keeps them; the
# steps between them are ordered dithers (25, 50, 75 %) instead of bands.
SKY_STEPS = ["#4981f2", "#49baf2", "#80d4ff", "#b2e5ff", "#d9f2ff"]


def dither(pid, under, over, level):
    """A 2 x 2 ordered pattern: `level` quarters of `over` on `under`."""
    cells = [(0, 0), (1, 1), (1, 0), (0, 1)][:level]
    dots = "".join(f'<rect x="{x}" y="{y}" width="1" height="1" fill="{over}"/>' for x, y in cells)
    return (f'<pattern id="{pid}" width="2" height="2" patternUnits="userSpaceOnUse">'
            f'<rect width="2" height="2" fill="{under}"/>{dots}</pattern>')


def sky():
    # 40 x 600, tiled 20 times; the bank below y 470 hides behind weeds and water.
    defs, rects = [], []
    band, blend = 70, 8
    y = 0
    for i, colour in enumerate(SKY_STEPS):
        height = band if i < len(SKY_STEPS) - 1 else 470 - y
        rects.append(f'<rect x="0" y="{y}" width="40" height="{height}" fill="{colour}"/>')
        y += height
        if i < len(SKY_STEPS) - 1:
            for level in (1, 2, 3):
                pid = f"d{i}{level}"
                defs.append(dither(pid, colour, SKY_STEPS[i + 1], level))
                rects.append(f'<rect x="0" y="{y}" width="40" height="{blend}" fill="url(#{pid})"/>')
                y += blend
    body = (f'<defs>{"".join(defs)}</defs><g shape-rendering="crispEdges">{"".join(rects)}'
            # A far bank behind the weeds, flat so that it tiles.
            f'<rect x="0" y="470" width="40" height="130" fill="#8fcf7a"/>'
            f'<rect x="0" y="470" width="40" height="3" fill="#6fb45e"/>'
            f'<rect x="0" y="500" width="40" height="100" fill="#78bb66"/></g>')
    write("SkyGradient", 40, 600, body)


def weeds():
    # 80 x 96 at y 496: the lower 16 rows hide behind the water (y 528 on).
    parts = []
    blades = [  # (base x, tip x, tip y, width, colour)
        (8, 2, 30, 7, LEAF_SHADE), (16, 22, 12, 8, LEAF), (26, 20, 40, 7, LEAF_LIGHT),
        (36, 44, 22, 8, LEAF_SHADE), (46, 40, 8, 8, LEAF), (55, 62, 34, 7, LEAF_LIGHT),
        (63, 58, 18, 8, LEAF), (72, 77, 28, 7, LEAF_SHADE),
    ]
    # Cattails behind the blades.
    for x, top in ((30, 14), (58, 4)):
        parts.append(path(f"M{x},96 Q{x + 1},60 {x},{top + 18}", None, INK, 4.5))
        parts.append(path(f"M{x},96 Q{x + 1},60 {x},{top + 18}", None, LEAF_SHADE, 2))
        parts.append(line(x, top + 4, x, top - 4, INK, 2))
        parts.append(rect(x - 4, top + 2, 8, 18, CATTAIL, INK, 2, r=4))
        parts.append(line(x - 1, top + 6, x - 1, top + 16, CATTAIL_LIGHT, 2))
    for bx, tx, ty, w, col in blades:
        half = w / 2
        d = (f"M{bx - half},96 Q{(bx + tx) / 2 - half},{(96 + ty) / 2} {tx},{ty} "
             f"Q{(bx + tx) / 2 + half},{(96 + ty) / 2} {bx + half},96 Z")
        parts.append(path(d, col, INK, 2))
    write("Weeds", 80, 96, "".join(parts))


def cloud():
    # 140 x 64, mode 1 (matte): the puffs merge into one outlined shape.
    puffs = [(28, 42, 18), (52, 30, 22), (80, 24, 22), (104, 34, 20), (120, 44, 14), (66, 44, 18), (94, 46, 16)]
    out = "".join(circle(x, y, r + 2.5, INK, None) for x, y, r in puffs)
    shade = "".join(circle(x, y, r, CLOUD_SHADE, None) for x, y, r in puffs)
    light = "".join(circle(x - 1, y - 4, r - 4, CLOUD, None) for x, y, r in puffs)
    flat = rect(12, 44, 118, 14.5, INK, None) + rect(14, 44, 114, 12, CLOUD_SHADE, None)
    write("Cloud2", 140, 64, flat + out + shade + light)


def water():
    # 800 x 72 at (400, 564), mode 0: every pixel opaque.
    parts = [rect(0, 0, 800, 72, WATER, None)]
    # Bands deeper down, with wavy tops.
    def band(y, amp, period, colour):
        d = f"M0,{y}"
        for x in range(0, 801, period):
            d += f" q{period / 4},{-amp} {period / 2},0 t{period / 2},0"
        d += f" L800,72 L0,72 Z"
        return path(d, colour, None)
    parts.append(band(30, 3, 40, WATER_SHADE))
    parts.append(band(52, 3, 56, WATER_DEEP))
    # Surface: a dark rim and a light glint line.
    parts.append(rect(0, 0, 800, 2, WATER_SHADE, None))
    parts.append(band(6, 2, 32, WATER))
    d = "M0,4"
    for x in range(0, 800, 32):
        d += " q8,-2 16,0 t16,0"
    parts.append(path(d, None, WATER_LIGHT, 2.5))
    # Small glints.
    for i, (x, y) in enumerate([(40, 16), (130, 22), (215, 14), (300, 24), (380, 17), (455, 25),
                                (540, 15), (620, 23), (700, 16), (770, 26), (90, 40), (250, 44),
                                (410, 40), (580, 46), (735, 42)]):
        w = 14 if i % 2 else 10
        parts.append(path(f"M{x},{y} q{w / 2},-3 {w},0", None, WATER_LIGHT if y < 30 else WATER, 2))
    write("Water", 800, 72, "".join(parts))


# Score board: 190 x 46 at (703, 30), mode 1.  The text sprites cover
# (72..131, 9..32) for the round and (126..184, 9..32) for the score, in the
# board's own pixels; the Quit button covers (17..69, 17..41).
BOARD_W, BOARD_H = 190, 46


def score_board():
    parts = [rect(1.25, 1.25, BOARD_W - 2.5, BOARD_H - 2.5, WOOD, INK, 2.5, r=8)]
    parts.append(path("M8,5 H182", None, WOOD_LIGHT, 2))
    parts.append(path(f"M8,{BOARD_H - 5} H182", None, WOOD_SHADE, 2))
    # Round and score windows, plain so the black digits read.
    parts.append(rect(78, 8, 46, 26, CREAM, INK, 2, r=4))
    parts.append(rect(128, 8, 57, 26, CREAM, INK, 2, r=4))
    # Labels this small read only without an outline: dark on the wood.
    parts.append(text(101, 43, 9, "ROUND", INK))
    parts.append(text(156, 43, 9, "SCORE", INK))
    parts.append(text(43, 14, 10, "LILYFLING", INK))
    write("ScoreBoardr3", BOARD_W, BOARD_H, "".join(parts))


def quit_button(name, lit):
    # 52 x 24 at (651, 36), mode 0: the corners show the board's wood.
    face, shade, label = (YELLOW, YELLOW_SHADE, RED_SHADE) if lit else (RED, RED_SHADE, CREAM)
    parts = [rect(0, 0, 52, 24, WOOD, None)]
    parts.append(rect(2.25, 2.25, 47.5, 19.5, shade, INK, 2.5, r=7))
    parts.append(rect(4, 3.5, 44, 13, face, None, r=5))
    parts.append(text(26, 17, 13, "QUIT", label, INK, 2.5 if not lit else 0))
    write(name, 52, 24, "".join(parts))


def frog_face(cx, cy, s, skin, mood):
    """A frog's face for the icons; mood: 'calm', 'happy', 'dead', 'star'."""
    p = []
    p.append(ellipse(cx, cy + 3 * s, 11 * s, 8 * s, skin, INK, 2))
    for ex in (cx - 6 * s, cx + 6 * s):
        p.append(circle(ex, cy - 4 * s, 4.5 * s, skin, INK, 2))
        if mood == "dead":
            d = 2.2 * s
            p.append(line(ex - d, cy - 4 * s - d, ex + d, cy - 4 * s + d, INK, 1.8))
            p.append(line(ex - d, cy - 4 * s + d, ex + d, cy - 4 * s - d, INK, 1.8))
        else:
            p.append(circle(ex, cy - 4 * s, 3 * s, EYE_WHITE, None))
            p.append(circle(ex + 0.6 * s, cy - 3.6 * s, 1.6 * s, PUPIL, None))
    if mood == "dead":
        p.append(path(f"M{cx - 5 * s},{cy + 7 * s} q{5 * s},{-4 * s} {10 * s},0", None, INK, 1.8))
    elif mood == "calm":
        p.append(path(f"M{cx - 5 * s},{cy + 4 * s} q{5 * s},{3 * s} {10 * s},0", None, INK, 1.8))
    else:
        p.append(path(f"M{cx - 6 * s},{cy + 3 * s} q{6 * s},{8 * s} {12 * s},0 Z", FROG_MOUTH, INK, 1.6))
    p.append(circle(cx - 7.5 * s, cy + 4 * s, 1.4 * s, "#f59aa0", None) if mood in ("happy", "star") else "")
    p.append(circle(cx + 7.5 * s, cy + 4 * s, 1.4 * s, "#f59aa0", None) if mood in ("happy", "star") else "")
    return "".join(p)


def frog_icons():
    # 34 x 34 at (30 + 40 i, 30), mode 0.
    def tile(back, rim):
        return rect(0, 0, 34, 34, INK, None) + rect(2, 2, 30, 30, rim, None) + rect(4, 4, 26, 26, back, None)
    write("FrogIconWait", 34, 34, tile("#b9c8bc", GREY_DIM) + frog_face(17, 18, 1.05, "#8fae8a", "calm"))
    write("FrogIconMe", 34, 34, tile(YELLOW_LIGHT, YELLOW_SHADE) + frog_face(17, 18, 1.15, FROG, "happy"))
    alive = tile("#c8f0b0", FROG_SHADE) + frog_face(17, 18, 1.05, FROG, "happy")
    write("FrogIconAlive", 34, 34, alive)
    write("FrogIconDead", 34, 34, tile("#e0a0a0", RED_SHADE) + frog_face(17, 18, 1.05, "#9aa49a", "dead"))
    eye = tile(CREAM, RED_SHADE)
    for r, c in ((13, RED), (9.5, CREAM), (6, RED)):
        eye += circle(17, 17, r, c, None)
    eye += frog_face(17, 18, 1.0, FROG, "star")
    eye += path(star(27, 7, 5.5, 2.4), YELLOW, INK, 1.2)
    write("FrogIconBullsEye", 34, 34, eye)


# Gauge: 30 x 210 at (30, 310), mode 1; opaque rectangle = the whole canvas,
# so the slider runs over stage rows 207..412 (the canvas shrunk by 2).
GAUGE_W, GAUGE_H = 30, 210


def gauge():
    parts = [rect(1.25, 1.25, GAUGE_W - 2.5, GAUGE_H - 2.5, WOOD, INK, 2.5, r=6)]
    bands = [("#e83a2a", 6), ("#f6852a", 46), ("#ffd23a", 86), ("#b8e04a", 126), ("#5cbf3a", 166)]
    parts.append(rect(8, 6, 14, 198, INK, None, r=3))
    for colour, y in bands:
        parts.append(rect(10, y + (1 if y == 6 else 0), 10, 40 - (1 if y == 6 else 0) - (2 if y == 166 else 0), colour, None))
    parts.append(rect(11, 9, 3, 190, "#ffffff", None, extra='fill-opacity="0.35"'))
    for y in range(16, 200, 20):
        parts.append(line(23, y, 26, y, INK, 1.6))
    parts.append(path("M25,10 l-3,5 h6 Z", YELLOW, INK, 1))
    write("Gauge", GAUGE_W, GAUGE_H, "".join(parts))


def slider():
    # 28 x 10 at x 20, mode 0: a lever bar whose centre row marks the power.
    # The bar bounces when its edge meets the gauge's inner rectangle, so it
    # is at most 10 rows tall: its centre then reaches the top and bottom
    # rows of the scale (power 100 and 0) from the start the game gives it.
    parts = [rect(0, 0, 28, 10, INK, None), rect(2, 2, 24, 6, RED, None), rect(2, 2, 24, 2, RED_LIGHT, None),
             rect(2, 7, 24, 1, RED_SHADE, None)]
    for x in (6, 10, 14):
        parts.append(line(x, 3, x, 7, RED_SHADE, 1.5))
    parts.append(rect(19, 4, 7, 2, YELLOW, None))
    write("Slider", 28, 10, "".join(parts))


# Target: 152 x 72 at (649, 558), mode 1.  Opaque columns 6..151, so the stage
# rectangle is x 579..725: landings 582..708 are on it and 645, 666 in its
# middle third (627..677, canvas 54..104).
TARGET_W, TARGET_H = 152, 72
TARGET_LEFT, TARGET_RIGHT = 6, 152


def target():
    cx = (TARGET_LEFT + TARGET_RIGHT) / 2
    rx = (TARGET_RIGHT - TARGET_LEFT) / 2
    top, depth, ry = 14, 18, 11
    k = ry / rx
    p = []
    # Ripples around the float.
    p.append(ellipse(cx, top + depth + 6, rx - 4, ry + 2, WATER_LIGHT, None))
    p.append(ellipse(cx, top + depth + 4, rx - 8, ry, WATER, None))
    # Drum side with straight outer edges on exact pixel columns.
    side = (f"M{TARGET_LEFT},{top} V{top + depth} A{rx},{ry} 0 0 0 {TARGET_RIGHT},{top + depth} "
            f"V{top} Z")
    p.append(path(side, INK, None))
    inner = (f"M{TARGET_LEFT + 2.5},{top} V{top + depth} A{rx - 2.5},{ry - 2.5} 0 0 0 {TARGET_RIGHT - 2.5},{top + depth} "
             f"V{top} Z")
    p.append(path(inner, RED_SHADE, None))
    for i, x in enumerate(range(TARGET_LEFT + 14, TARGET_RIGHT - 6, 18)):
        dy = ry * math.sqrt(max(0.0, 1 - ((x - cx) / rx) ** 2))
        p.append(line(x, top + 4 + dy * 0.6, x, top + depth + dy - 3, CREAM if i % 2 else RED, 6))
    # Top face: rings; the middle third is the gold bull's-eye.
    p.append(ellipse(cx, top, rx, ry + 1.25, INK, None))
    rings = [(rx - 2.5, RED), (rx - 12, CREAM), (rx - 22, RED), (rx - 33, CREAM), (25, YELLOW), (10, RED)]
    for r, colour in rings:
        p.append(ellipse(cx, top, r, r * k + (1 if r > 20 else 0.5), colour, None))
    p.append(ellipse(cx, top, 25, 25 * k + 1, None, INK, 1.5))
    p.append(ellipse(cx - 30, top - 4, 22, 2.5, "#ffffff", None, extra='fill-opacity="0.45"'))
    write("Target", TARGET_W, TARGET_H, "".join(p))


def platform():
    # 120 x 64 at (67, 558), mode 1: the catapult's base stands on row 17.
    p = []
    p.append(ellipse(60, 52, 58, 8, WATER_LIGHT, None))
    for x in (14, 58, 102):
        p.append(rect(x, 40, 10, 20, WOOD_SHADE, INK, 2.5))
    p.append(rect(2.25, 20, 115.5, 24, WOOD_SHADE, INK, 2.5, r=2))
    for y in (28, 36):
        p.append(line(5, y, 115, y, "#5e3c1c", 1.6))
    p.append(path("M2.25,20 L10,8 H116 L117.75,20 Z", WOOD, INK, 2.5))
    for x in (26, 46, 66, 86, 104):
        p.append(line(x, 10, x - 3, 19, WOOD_SHADE, 1.5))
    p.append(line(12, 11, 112, 11, WOOD_LIGHT, 1.5))
    for x in (8, 112):
        p.append(circle(x, 32, 1.8, METAL, INK, 1))
    write("Platform", 120, 64, "".join(p))


# Spikes: 30 x 28 at x 786, mode 2.  The wall plate spans all 28 rows in every
# frame; extended frames reach column 0 (stage x 771).
SPIKE_W, SPIKE_H = 30, 28


def spike_picture(reach, blood=0):
    p = []
    tip = reach
    if reach < 22:
        p.append(path(f"M{tip},14 L23,6.5 L23,21.5 Z", METAL, INK, 2))
        p.append(path(f"M{tip + 3},13 L22,8.5 L22,12 Z", METAL_LIGHT, None))
        p.append(path(f"M{tip + 3},15.5 L22,19.5 L22,17 Z", METAL_SHADE, None))
    if blood:
        drips = {1: [(5, 0), (12, 6)], 2: [(3, 8), (10, 0), (15, 10)], 3: [(6, 4), (13, 12)]}[blood]
        p.append(path(f"M{tip + 0.5},14 L{tip + 10},10 L{tip + 12},17 Z", BLOOD, None))
        for x, extra in drips:
            y = 14 + (x - tip) * 0.35
            p.append(path(f"M{x - 2},{y} q2,{4 + extra / 2} 4,0 Z", BLOOD, BLOOD_DARK, 1))
            p.append(ellipse(x, y + 5 + extra * 0.6, 1.6, 2.2, BLOOD, BLOOD_DARK, 0.8))
    p.append(rect(23, 0, 7, 28, METAL_SHADE, None))
    p.append(rect(24, 1, 6, 26, METAL, INK, 2))
    for y in (5, 23):
        p.append(circle(27, y, 1.6, METAL_LIGHT, INK, 1))
    return "".join(p)


def spikes():
    write("Spike1", SPIKE_W, SPIKE_H, spike_picture(22))
    write("Spike2", SPIKE_W, SPIKE_H, spike_picture(14))
    write("Spike3", SPIKE_W, SPIKE_H, spike_picture(6))
    write("Spike4", SPIKE_W, SPIKE_H, spike_picture(0))
    for i in (1, 2, 3):
        write(f"SpikeBlood{i}", SPIKE_W, SPIKE_H, spike_picture(0, i))


# Catapult: 120 x 160 at (78, 464), mode 2.  The cup sits under the frog's
# feet: at rest around canvas (30, 141) (frog at stage (48, 501)), fired
# around (60, 43) (frog at (78, 401)).  The arm turns about (89, 105.5).
CAT_W, CAT_H = 120, 160
PIVOT = (89.0, 105.5)
REST_CUP = (30.0, 141.0)
UP_CUP = (60.0, 43.0)


def arm(angle_deg, bend=0):
    length = math.dist(PIVOT, REST_CUP)
    p = []
    body = (f"M-6,-5 L{length - 10},{-4 + bend} L{length - 10},{4 + bend} L-6,5 Z")
    p.append(path(body, WOOD, INK, 2.5))
    p.append(line(0, -2, length - 14, -1.5 + bend, WOOD_LIGHT, 1.5))
    # Cup: a bowl on the arm's end, opening away from the ground at rest.
    cup = f"M{length - 14},{bend} a14,13 0 0 1 28,0 Z"
    p.append(path(cup, WOOD_SHADE, INK, 2.5))
    p.append(ellipse(length, bend + 0.5, 12, 3, "#5e3c1c", None))
    p.append(circle(0, 0, 5, METAL, INK, 2))
    p.append(circle(0, 0, 1.8, INK, None))
    return group("".join(p), f"translate({PIVOT[0]},{PIVOT[1]}) rotate({angle_deg})")


def catapult_frame(angle, extra=""):
    p = []
    # Base: a trestle on a beam, and a block where the cup rests.
    p.append(rect(14, 150, 104, 9.5, WOOD_SHADE, INK, 2.5, r=2))
    p.append(rect(16, 143, 26, 9, WOOD, INK, 2.5, r=2))
    p.append(path("M66,152 L86,104 L92,104 L112,152 Z", None, INK, 8))
    p.append(path("M66,152 L86,104 L92,104 L112,152", None, WOOD, 4))
    p.append(line(74, 134, 104, 134, INK, 7))
    p.append(line(74, 134, 104, 134, WOOD_SHADE, 3.5))
    # The spring that gives the throw its boing.
    coil = "M56,150 " + " ".join(f"l{6 if i % 2 == 0 else -6},-4" for i in range(int(7)))
    p.append(limb(coil, METAL_LIGHT, 4, 1.8))
    p.append(arm(angle))
    p.append(extra)
    return "".join(p)


def catapult():
    rest = math.degrees(math.atan2(REST_CUP[1] - PIVOT[1], REST_CUP[0] - PIVOT[0]))
    up = math.degrees(math.atan2(UP_CUP[1] - PIVOT[1], UP_CUP[0] - PIVOT[0]))
    if up < 0:
        up += 360
    swing = (rest + up) / 2
    whoosh = "".join(path(f"M{x},{y} q-10,12 -6,28", None, INK, 1.6) for x, y in ((22, 72), (30, 64)))
    quiver = "".join(line(x, y, x + dx, y, INK, 1.6) for x, y, dx in ((40, 34, -6), (42, 46, -7), (78, 36, 6), (80, 48, 7)))
    write("Catapulta", CAT_W, CAT_H, catapult_frame(rest))
    write("Catapultb", CAT_W, CAT_H, catapult_frame(swing, whoosh))
    write("Catapultc", CAT_W, CAT_H, catapult_frame(up))
    write("Catapultd", CAT_W, CAT_H, catapult_frame(up - 5, quiver))


def got_points():
    # 104 x 40 at (649, 572), mode 1: a burst badge so no letter hole is enclosed.
    for name, label, colour in (("Got 25", "+25", YELLOW), ("Got 100", "+100", "#ffb0e0")):
        p = [path(star(52, 20, 50, 38, 12, -90).replace("Z", "Z"), colour, INK, 2.5,
                  extra='transform="translate(52,20) scale(1,0.38) translate(-52,-20)"')]
        p.append(ellipse(52, 20, 40, 15, colour, INK, 2))
        p.append(text(52, 28, 22, label, RED, INK, 3))
        write(name, 104, 40, "".join(p))


def all_scenery():
    sky()
    weeds()
    cloud()
    water()
    score_board()
    quit_button("Quit Off", False)
    quit_button("Quit On", True)
    frog_icons()
    gauge()
    slider()
    target()
    platform()
    spikes()
    catapult()
    got_points()
