"""The frog: every frame on one 56 x 80 canvas, registration point (28, 40).

Parts are drawn in coordinates relative to the registration point.  The frog
faces right.  Where the game puts each kind of frame decides the layout:
- sitting (hop A) at the water line y 509 and on the catapult: feet at +22;
- flying (spin): a ball of about 44 px round the centre, so a frog at the
  right wall overlaps the spike beside it;
- at the wall (Wall Left): flattened against the wall 9 px right of the centre;
- splash frames at y 510, 533 and 559: the water surface at +18, -5, -31;
- treading, scared and eaten frames near y 556..571: surface at about -28.
"""

import math

from playfield_common import *  # noqa: F401,F403

W, H = 56, 80
CX, CY = 28, 40


def canvas(name, body):
    write(name, W, H, group(body, f"translate({CX},{CY})"))


def eye(x, y, r=6, look=(1.2, 0.4), skin=FROG, lid=False, dizzy=False, closed=False):
    p = [circle(x, y, r, skin, INK, 2.2)]
    if closed:
        p.append(path(f"M{x - r * 0.6},{y} q{r * 0.6},{r * 0.5} {r * 1.2},0", None, INK, 1.8))
        return "".join(p)
    p.append(circle(x, y, r - 1.8, EYE_WHITE, None))
    if dizzy:
        p.append(path(f"M{x},{y} m-2,0 a2,2 0 1 1 2,2 a3,3 0 1 1 -3,-3", None, INK, 1.2))
    else:
        p.append(circle(x + look[0], y + look[1], r * 0.38, PUPIL, None))
        p.append(circle(x + look[0] - 0.8, y + look[1] - 0.9, 0.8, EYE_WHITE, None))
    if lid:
        p.append(path(f"M{x - r},{y - 1} a{r},{r} 0 0 1 {2 * r},0 Z", skin, INK, 1.6))
    return "".join(p)


def head(x, y, skin=FROG, look=(1.2, 0.4), mouth="smile", dizzy=False, closed=False, angle=0):
    p = [ellipse(x, y, 14, 10, skin, INK, 2.5)]
    p.append(ellipse(x - 3, y - 4, 6, 2.2, FROG_LIGHT if skin == FROG else skin, None))
    p.append(eye(x - 5, y - 9, 6, look, skin, dizzy=dizzy, closed=closed))
    p.append(eye(x + 5, y - 8, 6, look, skin, dizzy=dizzy, closed=closed))
    if mouth == "smile":
        p.append(path(f"M{x - 2},{y + 3} q{8},{5} {15},{-1}", None, INK, 2))
    elif mouth == "open":
        p.append(path(f"M{x},{y + 2} q{7},{8} {13},{-1} Z", FROG_MOUTH, INK, 1.8))
    elif mouth == "ugh":
        p.append(path(f"M{x - 1},{y + 5} q{4},{-3} {8},0 t{6},0", None, INK, 1.8))
    p.append(circle(x + 1, y + 1, 0.9, INK, None))
    return group("".join(p), f"rotate({angle} {x} {y})" if angle else "")


def sit(skin=FROG, shade=FROG_SHADE):
    p = []
    p.append(ellipse(-9, 11, 11, 9, shade, INK, 2.5))          # thigh
    p.append(ellipse(-4, 19.5, 12, 2.8, skin, INK, 2.2))       # hind foot
    p.append(ellipse(1, 6, 15, 13, skin, INK, 2.5, extra='transform="rotate(-18 1 6)"'))
    p.append(ellipse(7, 10, 7, 8, FROG_BELLY, None))
    p.append(path("M9,9 L12,19", None, INK, 5))
    p.append(path("M9,9 L12,19", None, skin, 2.5))
    p.append(ellipse(14, 19.5, 4.5, 2, skin, INK, 1.8))
    p.append(head(6, -7, skin))
    return "".join(p)


def hop_takeoff():
    p = []
    # Hind legs pushing off, stretched back and down.
    p.append(limb("M-6,6 L-14,14 L-19,20", FROG_SHADE, 8, 4.5))
    p.append(ellipse(-20, 20, 7, 2.5, FROG, INK, 2))
    p.append(ellipse(3, 0, 16, 11, FROG, INK, 2.5, extra='transform="rotate(-35 3 0)"'))
    p.append(ellipse(8, 4, 7, 6, FROG_BELLY, None, extra='transform="rotate(-35 8 4)"'))
    p.append(limb("M10,3 L17,6", FROG, 5, 2.5))
    p.append(head(11, -11, FROG, look=(1.5, -1), angle=-20))
    return "".join(p)


def hop_landing():
    p = []
    p.append(limb("M-8,4 L-16,0 L-20,8", FROG_SHADE, 8, 4.5))
    p.append(ellipse(-20, 9, 5, 2.5, FROG, INK, 2))
    p.append(ellipse(0, 4, 16, 11, FROG, INK, 2.5, extra='transform="rotate(12 0 4)"'))
    p.append(ellipse(4, 9, 8, 5, FROG_BELLY, None, extra='transform="rotate(12 4 9)"'))
    p.append(limb("M8,10 L14,18", FROG, 5, 2.5))
    p.append(ellipse(16, 19.5, 5, 2, FROG, INK, 1.8))
    p.append(head(7, -4, FROG, look=(1.2, 1.5), mouth="open", angle=10))
    return "".join(p)


def spin(angle):
    # A tucked ball; turning clockwise as it flies right.
    p = []
    p.append(ellipse(-10, 10, 9, 7, FROG_SHADE, INK, 2.5))
    p.append(ellipse(4, 14, 8, 5, FROG_SHADE, INK, 2.5))
    p.append(circle(0, 1, 15, FROG, INK, 2.5))
    p.append(ellipse(3, 6, 8, 6, FROG_BELLY, None))
    p.append(ellipse(-5, -7, 6, 2.5, FROG_LIGHT, None, extra='transform="rotate(-30 -5 -7)"'))
    p.append(eye(2, -12, 6, (0.5, -1.5)))
    p.append(eye(12, -6, 6, (1.5, -0.5)))
    p.append(path("M6,2 q6,2 10,-3", None, INK, 2))
    p.append(path("M-14,-10 q-4,6 -2,12", None, INK, 1.5))
    # Scaled so that every turn is at least 44 px tall: a frog at the wall
    # then always overlaps one of the spikes, which hang 29 px apart.
    return group("".join(p), f"rotate({angle}) scale(1.16)")


def wall():
    # Flattened against the wall at x +9: a pancake frog seen side on.
    p = []
    for d in ("M4,-6 L-6,-16 L-10,-20", "M4,12 L-6,20 L-11,24", "M5,-2 L-3,-4", "M5,8 L-3,12"):
        p.append(limb(d, FROG, 6.5, 3))
    p.append(ellipse(-11, -21, 3, 2, FROG, INK, 1.6))
    p.append(ellipse(-12, 25, 3, 2, FROG, INK, 1.6))
    body = "M9,-24 Q0,-20 1,0 Q0,22 9,26 Z"
    p.append(path(body, FROG, INK, 2.5))
    p.append(path("M8,-16 Q4,0 8,18", None, FROG_SHADE, 3))
    p.append(eye(-1, -21, 5.5, dizzy=True))
    p.append(eye(1, -12, 5.5, dizzy=True))
    p.append(path("M2,-5 q-6,2 -4,7", FROG_MOUTH, INK, 1.5))
    for x, y in ((-12, -30), (-4, -33), (-16, -12)):
        p.append(path(star(x, y, 3.5, 1.5), YELLOW, INK, 1))
    return "".join(p)


def splash_crown(y, spread, height, foam=True):
    """Water thrown up round a frog at surface height y."""
    p = []
    d = (f"M{-spread},{y} Q{-spread * 0.8},{y - height * 0.6} {-spread * 0.95},{y - height} "
         f"Q{-spread * 0.5},{y - height * 0.5} {-spread * 0.45},{y - height * 0.8} "
         f"Q{-spread * 0.2},{y - height * 0.3} 0,{y - height * 0.5} "
         f"Q{spread * 0.2},{y - height * 0.3} {spread * 0.45},{y - height * 0.8} "
         f"Q{spread * 0.5},{y - height * 0.5} {spread * 0.95},{y - height} "
         f"Q{spread * 0.8},{y - height * 0.6} {spread},{y} Z")
    p.append(path(d, WATER_LIGHT, INK, 2))
    if foam:
        p.append(path(f"M{-spread * 0.7},{y - 2} Q0,{y - height * 0.35} {spread * 0.7},{y - 2}", None, FOAM, 2))
    p.append(ellipse(0, y, spread, 3, WATER_LIGHT, INK, 2))
    return "".join(p)


def drops(points, r=2.2):
    return "".join(ellipse(x, y, r * 0.8, r, WATER_LIGHT, INK, 1.2) for x, y in points)


def wet_frog(y0, skin=FROG_WET, shade=FROG_WET_SHADE):
    """A frog's body under water: paddling legs below a surface at about y0."""
    p = []
    p.append(path(f"M-6,{y0 + 20} L-13,{y0 + 32} L-9,{y0 + 40}", None, INK, 7))
    p.append(path(f"M-6,{y0 + 20} L-13,{y0 + 32} L-9,{y0 + 40}", None, shade, 3.5))
    p.append(path(f"M6,{y0 + 20} L12,{y0 + 34} L16,{y0 + 40}", None, INK, 7))
    p.append(path(f"M6,{y0 + 20} L12,{y0 + 34} L16,{y0 + 40}", None, shade, 3.5))
    p.append(ellipse(0, y0 + 14, 12, 14, skin, INK, 2.5))
    return "".join(p)


def splash1():
    return sit() + splash_crown(18, 24, 12) + drops([(-22, 4), (21, 2), (-14, -4)])


def splash2():
    p = [wet_frog(-24)]
    p.append(head(4, -16, FROG, look=(0, -2), mouth="open"))
    p.append(splash_crown(-5, 26, 30))
    p.append(drops([(-24, -30), (24, -33), (-10, -36), (12, -37)]))
    return "".join(p)


def splash3():
    p = [wet_frog(-24)]
    p.append(head(3, -12, FROG_WET, look=(0, -2), mouth="ugh", closed=True))
    for x, y, r in ((8, -24, 3), (-6, -30, 2.5), (12, -34, 2)):
        p.append(circle(x, y, r, WATER_LIGHT, FOAM, 1.5))
    p.append(ellipse(0, -31, 22, 3, WATER, WATER_LIGHT, 2))
    p.append(drops([(-18, -38), (18, -37), (-3, -39)], 1.8))
    return "".join(p)


def ripple(y=-27, w=20):
    return ellipse(0, y, w, 3.5, WATER, WATER_LIGHT, 2)


def tread(frame):
    """Treading water, facing left (the loader mirrors it for the right)."""
    p = []
    legs = {1: ("M-8,-8 L-17,2", "M8,-8 L15,4", "M-5,6 L-12,18", "M5,6 L10,20"),
            2: ("M-8,-8 L-16,-2", "M8,-8 L16,0", "M-5,6 L-9,21", "M5,6 L13,17"),
            3: ("M-8,-8 L-14,4", "M8,-8 L13,6", "M-5,6 L-11,19", "M5,6 L11,19")}[frame]
    for d in legs:
        p.append(limb(d, FROG_WET_SHADE, 6.5, 3))
    p.append(ellipse(0, -3, 11, 13, FROG_WET, INK, 2.5))
    p.append(ellipse(-2, 0, 6, 8, "#8fc8a0", None))
    p.append(ripple())
    look = (-1.5, 0.4)
    hx = -4
    p.append(ellipse(hx, -22, 14, 10, FROG, INK, 2.5))
    p.append(ellipse(hx + 3, -26, 6, 2.2, FROG_LIGHT, None))
    if frame == 3:
        p.append(eye(hx + 5, -31, 6, look, closed=True))
        p.append(eye(hx - 5, -30, 6, look, closed=True))
        p.append(circle(hx - 15, -22, 3, WATER_LIGHT, FOAM, 1.5))
        p.append(circle(hx - 19, -28, 2, WATER_LIGHT, FOAM, 1.2))
        p.append(ellipse(hx - 9, -18, 2.5, 2, FROG_MOUTH, INK, 1.5))
    else:
        p.append(eye(hx + 5, -31, 6, look))
        p.append(eye(hx - 5, -30, 6, look))
        p.append(path(f"M{hx + 2},-18 q-7,{4 if frame == 1 else 2} -14,-1", None, INK, 2))
    return "".join(p)


def front_head(y, skin=FROG, mouth="scream", big=7.5, shake=0):
    p = [ellipse(shake, y, 16, 10.5, skin, INK, 2.5)]
    for ex in (-7, 7):
        p.append(circle(ex + shake, y - 9, big, skin, INK, 2.2))
        p.append(circle(ex + shake, y - 9, big - 1.8, EYE_WHITE, None))
        p.append(circle(ex + shake, y - 8, 1.6, PUPIL, None))
    if mouth == "scream":
        p.append(ellipse(shake, y + 3, 5, 4, FROG_MOUTH, INK, 1.8))
    elif mouth == "o":
        p.append(ellipse(shake, y + 3, 3, 3.5, FROG_MOUTH, INK, 1.8))
    return "".join(p)


def sweat(x, y):
    return path(f"M{x},{y} q-3,5 0,7 q3,-2 0,-7 Z", "#bfe8ff", INK, 1.2)


def scared(frame):
    shake = 0 if frame == 1 else 1.5
    p = []
    for d in ("M-8,-6 L-18,-14", "M8,-6 L18,-14", "M-5,6 L-12,19", "M5,6 L12,19"):
        p.append(limb(d, FROG_WET_SHADE, 6.5, 3))
    p.append(ellipse(shake, -2, 11, 13, FROG_WET, INK, 2.5))
    p.append(ripple())
    p.append(front_head(-22, big=8.5 if frame == 2 else 7.5, shake=shake))
    p.append(sweat(-19, -36))
    if frame == 2:
        p.append(sweat(20, -34))
        for x in (-24, 24):
            p.append(path(f"M{x},-26 q{2 if x > 0 else -2},4 0,8", None, INK, 1.4))
    return "".join(p)


def hand(x, y, wave=0):
    return group(path("M0,8 L0,0 M0,0 l-4,-4 M0,0 l0,-5 M0,0 l4,-4", None, INK, 5)
                 + path("M0,8 L0,0 M0,0 l-4,-4 M0,0 l0,-5 M0,0 l4,-4", None, FROG, 2.4),
                 f"translate({x},{y}) rotate({wave})")


def bubbles(points):
    return "".join(circle(x, y, r, WATER_LIGHT, FOAM, 1.5) for x, y, r in points)


def ripped_early(step):
    """Pulled under by a fish: ripped 01 to 05."""
    p = []
    if step == 1:
        p.append(limb("M-8,-4 L-18,-18 M8,-4 L18,-18", FROG_WET_SHADE, 6.5, 3))
        p.append(ellipse(0, 2, 10, 17, FROG_WET, INK, 2.5))
        p.append(ripple())
        p.append(front_head(-22, big=8.5))
        p.append(path(star(0, 24, 6, 2.5, 8), YELLOW, INK, 1.2))
    elif step == 2:
        p.append(limb("M-6,-14 L-16,-30 M6,-14 L16,-30", FROG, 6.5, 3))
        p.append(ripple(-24, 22))
        p.append(front_head(-16, big=8))
        p.append(bubbles([(-14, -4, 2.5), (12, 0, 2)]))
    elif step == 3:
        p.append(hand(-14, -32, -20) + hand(14, -32, 20))
        p.append(ellipse(0, -24, 22, 3.5, WATER_LIGHT, INK, 1.6))
        p.append(front_head(-12, FROG_WET, mouth="o", big=8))
        p.append(bubbles([(0, -34, 3), (-8, -38, 2)]))
    elif step == 4:
        p.append(hand(10, -30, 25))
        p.append(ellipse(0, -24, 20, 3.5, WATER_LIGHT, INK, 1.6))
        for ex in (-6, 6):
            p.append(circle(ex, -22, 6, FROG, INK, 2))
            p.append(circle(ex, -22, 4.2, EYE_WHITE, None))
            p.append(circle(ex, -21, 1.5, PUPIL, None))
        p.append(bubbles([(-12, -32, 2.5), (-4, -38, 3), (4, -34, 2)]))
    else:
        p.append(hand(0, -32, -10))
        p.append(ellipse(0, -24, 16, 3, WATER_LIGHT, INK, 1.6))
        p.append(bubbles([(-10, -30, 3), (9, -34, 2.5), (-3, -38, 2), (12, -26, 2)]))
    return "".join(p)


def fight_cloud(step):
    """Ripped 06 to 12: a cartoon tussle under the water, turning fast."""
    a = step * 51
    p = []
    puffs = []
    for i in range(6):
        ang = math.radians(a * 0.5 + i * 60)
        puffs.append((9 * math.cos(ang), 9 * math.sin(ang) - 2, 10 + (i + step) % 3))
    puffs.append((0, -2, 11))
    p.append("".join(circle(x, y, r + 2.5, INK, None) for x, y, r in puffs))
    p.append("".join(circle(x, y, r, WATER_LIGHT, None) for x, y, r in puffs))
    p.append("".join(circle(x - 1, y - 2, r - 5, FOAM, None) for x, y, r in puffs[:3]))
    for i in range(4):
        ang = math.radians(a + i * 90 + 20)
        x1, y1 = 16 * math.cos(ang), 16 * math.sin(ang) - 2
        x2, y2 = 26 * math.cos(ang), 26 * math.sin(ang) - 2
        colour = FROG if i % 2 == 0 else ORANGE
        p.append(line(x1, y1, x2, y2, INK, 6))
        p.append(line(x1, y1, x2, y2, colour, 3))
        p.append(circle(x2, y2, 2.6, colour, INK, 1.5))
    sx = 9 * math.cos(math.radians(a * 2))
    p.append(path(star(sx, -6, 5, 2), YELLOW, INK, 1.2))
    p.append(path(star(-sx, 6, 4, 1.7), YELLOW, INK, 1.2))
    p.append(bubbles([(-18 + step, -32, 2.5), (16 - step, -34, 2)]))
    return "".join(p)


def skeleton(step):
    """Ripped 13 to 15: all that is left, bobbing; the last frame stays."""
    bone = "#f2ecd8"
    p = []
    y = -22
    p.append(ellipse(0, y - 2, 20, 3.5, WATER, WATER_LIGHT, 2))
    p.append(line(-3, y + 6, -3, y + 22, INK, 4.5))
    p.append(line(-3, y + 6, -3, y + 22, bone, 2))
    for ry in (y + 10, y + 14, y + 18):
        p.append(line(-9, ry, 3, ry, INK, 3.5))
        p.append(line(-9, ry, 3, ry, bone, 1.5))
    for d in (f"M-3,{y + 22} l-8,6 l2,6", f"M-3,{y + 22} l7,6 l-1,6"):
        p.append(path(d, None, INK, 4.5))
        p.append(path(d, None, bone, 2))
    p.append(ellipse(0, y, 12, 8, bone, INK, 2.2))
    for ex in (-5, 5):
        p.append(circle(ex, y - 6, 4.5, bone, INK, 2))
        p.append(circle(ex, y - 6, 2.4, INK, None))
    p.append(path(f"M-6,{y + 3} h12", None, INK, 1.5))
    p.append(bubbles([(12, y - 10 - step * 3, 2), (-13, y - 4 - step * 2, 1.8)][: 3 - step + 1]))
    return "".join(p)


def draw_all():
    canvas("Frog hop (A)", sit())
    canvas("Frog Hop (B)", hop_takeoff())
    canvas("Frog Hop (C)", hop_landing())
    canvas("Frog Spin (A)", spin(0))
    canvas("Frog Spin (B)", spin(120))
    canvas("Frog Spin (C)", spin(240))
    canvas("Frog Wall Left", wall())
    canvas("Frog Splash1", splash1())
    canvas("Frog Splash2", splash2())
    canvas("Frog Splash3", splash3())
    for i in (1, 2, 3):
        canvas(f"Frog Water L{i}", tread(i))
    canvas("Frog Scared1", scared(1))
    canvas("Frog Scared2", scared(2))
    names = ["01", "02", "03r2", "04r1", "05"] + [f"{i:02d}" for i in range(6, 16)]
    for i, suffix in enumerate(names, start=1):
        if i <= 5:
            body = ripped_early(i)
        elif i <= 12:
            body = fight_cloud(i - 5)
        else:
            body = skeleton(i - 12)
        canvas(f"Frog Ripped{suffix}", body)
