"""The two fish: one 52 x 36 canvas, registration point (26, 18), facing
right (the loader mirrors them).  Swim, smile at a frog, and eat."""

from playfield_common import *  # noqa: F401,F403

W, H = 52, 36
CX, CY = 26, 18

SCALE = ORANGE
SCALE_SHADE = ORANGE_SHADE
FIN = "#f8c040"


def canvas(name, body):
    write(name, W, H, group(body, f"translate({CX},{CY})"))


def fish(tail, mouth, eye_kind="open", bits=False):
    p = []
    ty = {"up": -4, "down": 4, "mid": 0}[tail]
    p.append(path(f"M-13,0 L-24,{-9 + ty} Q-20,{ty} -24,{9 + ty} Z", FIN, INK, 2.2))
    p.append(path("M-6,-9 Q0,-17 8,-10 Z", FIN, INK, 2))
    p.append(ellipse(0, 0, 17, 11, SCALE, INK, 2.5))
    p.append(path("M-12,4 Q0,12 12,5", None, SCALE_SHADE, 3))
    p.append(ellipse(-2, -5, 7, 2.2, "#ffc080", None))
    p.append(path("M-6,-2 q-3,3 0,6", None, SCALE_SHADE, 1.8))
    p.append(path("M-2,2 l-5,5 l5,1", FIN, INK, 1.6))
    if eye_kind == "open":
        p.append(circle(8, -3, 3.6, EYE_WHITE, INK, 1.6))
        p.append(circle(9.2, -3, 1.7, PUPIL, None))
        p.append(path("M4,-8 L11,-6", None, INK, 2))
    elif eye_kind == "smug":
        p.append(circle(8, -3, 3.6, EYE_WHITE, INK, 1.6))
        p.append(path("M4.5,-4 h7", None, INK, 2.2))
        p.append(circle(9, -1.8, 1.3, PUPIL, None))
    else:
        p.append(path("M5,-3 l3,-2 l3,2", None, INK, 2))
    if mouth == "closed":
        p.append(path("M13,3 q3,0 4,-2", None, INK, 1.8))
    elif mouth == "grin":
        p.append(path("M8,2 Q13,8 17,0 Z", EYE_WHITE, INK, 1.6))
        p.append(path("M10,3 v3 M13,3.5 v3", None, INK, 1))
    elif mouth == "open":
        p.append(path("M8,2 L19,-6 L19,9 Z", "#902030", INK, 2))
        p.append(path("M11,0 l2,2 l2,-3 l2,2", None, EYE_WHITE, 1.4))
        p.append(path("M11,6 l2,-2 l2,3 l2,-2", None, EYE_WHITE, 1.4))
    elif mouth == "chomp":
        p.append(path("M8,2 L18,2", None, INK, 2))
        p.append(path("M10,2 l1.5,2 l1.5,-2 l1.5,2 l1.5,-2 l1.5,2", None, EYE_WHITE, 1.2))
    if bits:
        for x, y, r in ((21, -10, 2.2), (23, 10, 1.8), (17, -14, 1.5)):
            p.append(circle(x, y, r, WATER_LIGHT, FOAM, 1.3))
    return "".join(p)


def draw_all():
    canvas("FishSwim1", fish("up", "closed"))
    canvas("FishSwim2", fish("down", "closed"))
    canvas("FishSmile1", fish("up", "grin", "smug"))
    canvas("FishSmile2", fish("down", "grin", "smug"))
    canvas("FishEatA1", fish("up", "open"))
    canvas("FishEatA2", fish("down", "chomp", "squint"))
    canvas("FishEatB1", fish("down", "open", "squint", bits=True))
    canvas("FishEatB2", fish("up", "chomp", "open", bits=True))
