"""The alligator and its eyes: one 160 x 160 canvas, registration point
(80, 80) on the water line.

At rest it faces left (towards the pond), snout at x -28, closed eye bumps on
its head; the seven "Ali Eyes" pictures are only the open eyes, drawn on the
same canvas over those bumps, looking from far left round the top to far
right.  The bite pictures face left too (the loader mirrors them for a bite
to the right); the jaws close on the point 16 px left of and 19 px above the
registration point, where the game puts the landing frog.
"""

import math

from playfield_common import *  # noqa: F401,F403
import playfield_frogs

W, H = 160, 160
CX, CY = 80, 80

SKIN = "#5f8c34"
SKIN_SHADE = "#3f6422"
SKIN_LIGHT = "#8fbf52"
JAW = "#d6d49a"
TOOTH = "#fbf8e8"
MOUTH = "#b8404c"
IRIS = "#ffd23a"

EYES = ((6, -17), (17, -16))
EYE_R = 6


def canvas(name, body):
    write(name, W, H, group(body, f"translate({CX},{CY})"))


def ripples(x0, x1, y=1):
    p = [path(f"M{x0},{y} H{x1}", None, WATER_LIGHT, 3)]
    for x in range(int(x0) + 6, int(x1) - 6, 14):
        p.append(path(f"M{x},{y + 4} q4,-2 8,0", None, WATER_LIGHT, 1.8))
    return "".join(p)


def back():
    p = []
    p.append(path("M22,1 Q30,-9 48,-8 Q66,-7 82,1 Z", SKIN_SHADE, INK, 2.5))
    for x in range(30, 78, 9):
        p.append(path(f"M{x - 4},{-4 if x < 66 else -2} l4,-6 l4,6", SKIN, INK, 1.8))
    return "".join(p)


def eye_bump(x, y, closed=True, look=None):
    p = [circle(x, y, EYE_R, SKIN, INK, 2.2)]
    if closed:
        p.append(path(f"M{x - 4},{y + 0.5} q4,3 8,0", None, INK, 1.8))
        p.append(path(f"M{x - 4},{y - 2} q4,-3 8,0", None, SKIN_LIGHT, 1.2))
    else:
        p.append(circle(x, y, EYE_R - 1.8, IRIS, None))
        dx, dy = look
        p.append(ellipse(x + dx, y + dy, 1.2, 2.6, PUPIL, None))
        p.append(path(f"M{x - 5},{y - 3} q5,-4 10,0", None, INK, 2))
    return "".join(p)


def idle(bubble):
    p = [back()]
    # Head and snout lying on the water, facing left.
    p.append(path("M-28,0 Q-29,-8 -20,-9 L-2,-12 Q10,-22 22,-14 Q30,-8 30,1 Z", SKIN, INK, 2.5))
    p.append(path("M-22,-1 L26,-1", None, INK, 2))
    for x in (-16, -8, 0, 8):
        p.append(path(f"M{x},-1.5 l2,3.5 l2,-3.5", TOOTH, INK, 1))
    p.append(ellipse(-22, -9, 4, 2.5, SKIN, INK, 1.8))
    p.append(circle(-23, -9.5, 0.9, INK, None))
    p.append(path("M-14,-9 Q0,-12 4,-14", None, SKIN_LIGHT, 1.8))
    for x, y in EYES:
        p.append(eye_bump(x, y))
    if bubble:
        p.append(circle(-30, -16, 3, WATER_LIGHT, FOAM, 1.5))
        p.append(circle(-34, -22, 2, WATER_LIGHT, FOAM, 1.2))
    p.append(ripples(-32, 84))
    return "".join(p)


# Where each eye picture looks (pupil offset), from far left round the top.
LOOKS = {"FL": (-2.6, 0), "L": (-2.2, -1.4), "LC": (-1.1, -2.2), "C": (0, -2.5),
         "RC": (1.1, -2.2), "R": (2.2, -1.4), "FR": (2.6, 0)}


def eyes(look):
    return "".join(eye_bump(x, y, closed=False, look=look) for x, y in EYES)


def head(angle, opening, hinge, frog=False, eye_open=True, length=46):
    """Jaws pointing left from the hinge, turned `angle` degrees upward."""
    p = []
    half = opening / 2
    upper = (f"M4,-1 L{-length},-1 Q{-length - 3},-11 {-length + 8},-13 "
             f"L-6,-18 Q6,-22 12,-8 Z")
    lower = f"M4,0 L{-length + 4},0 Q{-length + 2},6 {-length + 10},7 L0,8 Z"
    reach = length * math.cos(math.radians(half))
    gap = length * math.sin(math.radians(half))
    mouth = f"M2,-1 L{-reach + 2},{-gap - 4} L{-reach + 4},{gap} Z"
    if opening > 2:
        p.append(path(mouth, "#7a1c2a", INK, 2))
        tip = length * 0.6
        p.append(ellipse(-tip * 0.6, 0, tip * 0.55, 3 + half * 0.12, MOUTH, None))
    teeth_u = "".join(path(f"M{x},-2 l2,4 l2,-4", TOOTH, INK, 1) for x in range(-length + 6, -4, 8))
    teeth_l = "".join(path(f"M{x},0 l2,-4 l2,4", TOOTH, INK, 1) for x in range(-length + 10, -4, 8))
    p.append(group(teeth_l + path(lower, JAW, INK, 2.5), f"rotate({-half} 4,0)"))
    if frog:
        legs = ("M-24,2 L-30,14 L-26,22", "M-20,2 L-18,16 L-12,22")
        for d in legs:
            p.append(path(d, None, INK, 6.5))
            p.append(path(d, None, playfield_frogs.FROG, 3))
        p.append(ellipse(-24, 23, 4, 2, playfield_frogs.FROG, INK, 1.6))
        p.append(ellipse(-11, 23, 4, 2, playfield_frogs.FROG, INK, 1.6))
    upper_g = teeth_u + path(upper, SKIN, INK, 2.5)
    upper_g += ellipse(-length + 4, -10, 3.5, 2.2, SKIN, INK, 1.6)
    upper_g += path(f"M{-length + 14},-8 L-4,-10", None, SKIN_LIGHT, 1.8)
    if eye_open:
        upper_g += circle(2, -16, 6, SKIN, INK, 2.2) + circle(2, -16, 4.2, IRIS, None)
        upper_g += ellipse(0.5, -16, 1.2, 2.6, PUPIL, None) + path("M-4,-20 L7,-17", None, INK, 2.2)
    else:
        upper_g += circle(2, -16, 6, SKIN, INK, 2.2) + path("M-2,-15 q4,3 8,0", None, INK, 1.8)
    p.append(group(upper_g, f"rotate({half} 4,0)"))
    return group("".join(p), f"translate({hinge[0]},{hinge[1]}) rotate({angle})")


def neck(top):
    return path(f"M0,2 Q2,{top} 20,{top - 4} Q34,{top} 40,2 Z", SKIN, INK, 2.5) + path(
        f"M8,1 Q12,{top + 8} 22,{top + 6}", None, JAW, 4)


def splash(x0, x1, height):
    d = f"M{x0},2 Q{x0 + 4},{-height} {x0 + 10},{-height * 0.6} Q{(x0 + x1) / 2},{-height * 0.3} {x1 - 10},{-height * 0.6} Q{x1 - 4},{-height} {x1},2 Z"
    return path(d, WATER_LIGHT, INK, 2)


def bite(step):
    p = [back()]
    if step == 2:
        p.append(head(6, 14, (12, -4)))
        p.append(ripples(-40, 84))
    elif step == 3:
        p.append(head(14, 40, (12, -6)))
        p.append(ripples(-40, 84))
    elif step == 4:
        p.append(neck(-22))
        p.append(head(27, 50, (4, -9)))
        p.append(splash(-6, 44, 14))
        p.append(drops_around())
    elif step == 5:
        p.append(neck(-24))
        p.append(head(25, 0, (5, -9), frog=True))
        p.append(splash(-6, 44, 10))
    elif step == 6:
        p.append(neck(-14))
        p.append(head(12, 0, (10, -6), frog=True, eye_open=False))
        p.append(ripples(-40, 84))
        p.append(path(star(-30, -34, 5, 2), YELLOW, INK, 1.2))
    else:
        p.append(idle(False).replace(back(), ""))
        p.append(path("M-18,-2 q8,5 16,0", None, INK, 2))
        p.append(circle(-34, -18, 4, WATER_LIGHT, FOAM, 1.5))
        p.append(circle(-28, -28, 2.5, WATER_LIGHT, FOAM, 1.2))
    return "".join(p)


def drops_around():
    return "".join(ellipse(x, y, 1.8, 2.4, WATER_LIGHT, INK, 1.2) for x, y in ((-12, -10), (46, -12), (40, -22)))


def draw_all():
    canvas("Alligator2", idle(False))
    canvas("Alligator1", idle(True))
    for name, look in LOOKS.items():
        canvas(f"Ali Eyes {name}", eyes(look))
    for step, suffix in ((2, "2"), (3, "3"), (4, "4b"), (5, "5b"), (6, "6b"), (7, "7")):
        canvas(f"Alligator Bite {suffix}", bite(step))
