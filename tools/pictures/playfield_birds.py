"""The birds: every frame on one 80 x 96 canvas, registration point (40, 48).

The body sits on the registration point, which is what the catch test reads;
a carried frog hangs below it.  The loader mirrors every bird picture, so the
pictures face right, except "BirdDieLeft", which faces left as its name says.
"""

from playfield_common import *  # noqa: F401,F403
import playfield_frogs

W, H = 80, 96
CX, CY = 40, 48

FEATHER = "#8a5a34"
FEATHER_SHADE = "#5e3a1e"
FEATHER_LIGHT = "#c08a56"
BEAK = "#ffb21e"


def canvas(name, body):
    write(name, W, H, group(body, f"translate({CX},{CY})"))


def wing(pose, front):
    """pose: 'up', 'mid' or 'down'; the far wing is drawn darker, behind."""
    colour = FEATHER_LIGHT if front else FEATHER_SHADE
    if pose == "up":
        d = "M-8,-4 Q-14,-24 -4,-36 Q0,-30 2,-34 Q6,-24 10,-26 Q10,-12 4,-4 Z"
    elif pose == "mid":
        d = "M-8,-4 Q-24,-10 -34,-6 Q-28,-2 -32,2 Q-22,2 -24,6 Q-12,4 4,2 Z"
    else:
        d = "M-8,0 Q-12,18 -4,28 Q-2,22 2,26 Q4,16 8,18 Q8,8 4,2 Z"
    shift = "" if front else 'transform="translate(6,-3)"'
    return path(d, colour, INK, 2.2, extra=shift)


def body(face="normal", tilt=0):
    p = []
    p.append(path("M-14,-2 L-30,-8 L-28,0 L-32,6 Z", FEATHER_SHADE, INK, 2.2))  # tail
    p.append(ellipse(0, 0, 17, 10, FEATHER, INK, 2.5))
    p.append(ellipse(4, 4, 9, 4.5, "#e8d0a0", None))
    p.append(circle(15, -6, 9, FEATHER, INK, 2.5))
    p.append(path("M21,-9 Q32,-8 31,-1 Q27,-4 22,-2 Z", BEAK, INK, 2))
    if face == "x":
        for dx in (-2.5, 2.5):
            p.append(line(17 - 2.5, -9 - dx, 17 + 2.5, -9 + dx, INK, 1.8))
        p.append(path("M24,-2 q1,5 -2,6", "#f07080", INK, 1.2))
    else:
        p.append(circle(17, -9, 3.8, EYE_WHITE, INK, 1.5))
        p.append(circle(18.3, -8.6, 1.7, PUPIL, None))
        p.append(path("M12,-14 L21,-11", None, INK, 2.2))  # a mean brow
    return group("".join(p), f"rotate({tilt})" if tilt else "")


def legs(kind):
    if kind == "tucked":
        return path("M0,9 L-8,12 M4,9 L-4,13", None, BEAK, 2)
    if kind == "reach":
        d = "M0,8 L4,20 M5,8 L10,19"
        claws = "M1,22 l3,-2 l3,2 M7,21 l3,-2 l3,2"
        return path(d, None, INK, 4) + path(d, None, BEAK, 2) + path(claws, None, INK, 1.8)
    d = "M0,8 L2,18 M5,8 L7,18"
    return path(d, None, INK, 4) + path(d, None, BEAK, 2)


def hanging_frog(dy=0, swing=0):
    """A frog held by the back, hanging below the talons."""
    p = []
    for d in ("M-5,8 L-9,20", "M5,8 L9,20", "M-5,-6 L-12,-2", "M5,-6 L12,-2"):
        p.append(limb(d, FROG, 6, 3))
    p.append(ellipse(0, 2, 9, 11, FROG, INK, 2.2))
    p.append(ellipse(0, 4, 5, 6, FROG_BELLY, None))
    p.append(ellipse(0, -10, 10, 7, FROG, INK, 2.2))
    for ex in (-4.5, 4.5):
        p.append(circle(ex, -16, 4.5, FROG, INK, 1.8))
        p.append(circle(ex, -16, 3, EYE_WHITE, None))
        p.append(circle(ex, -15.5, 1.3, PUPIL, None))
    p.append(ellipse(0, -7, 3, 2.2, FROG_MOUTH, INK, 1.4))
    return group("".join(p), f"translate(3,{33 + dy}) rotate({swing})")


def flying(pose):
    return wing(pose, False) + body() + legs("tucked") + wing(pose, True)


def catching(step):
    poses = {1: ("up", "reach", -10, None), 2: ("up", "hold", -5, (0, 8)),
             3: ("down", "hold", 0, (0, 0)), 4: ("mid", "hold", 0, (1, -6))}
    pose, leg, tilt, frog = poses[step]
    p = [wing(pose, False)]
    if step == 1:
        p.append(group(playfield_frogs.spin(30), "translate(8,34) scale(0.8)"))
    else:
        p.append(group(legs(leg), f"rotate({tilt})"))
        p.append(hanging_frog(0, frog[1]))
    if step == 1:
        p.append(group(legs(leg), f"rotate({tilt})"))
    p.append(body("normal", tilt))
    p.append(wing(pose, True))
    return "".join(p)


def carrying(pose, swing):
    return wing(pose, False) + legs("hold") + hanging_frog(0, swing) + body() + wing(pose, True)


def struck(flip):
    p = [wing("up", False), body("x", -20), wing("down", True)]
    for x, y, a in ((-20, -20, 30), (22, -24, -20), (-6, -30, 10)):
        p.append(path("M0,-5 Q4,0 0,5 Q-4,0 0,-5 Z", FEATHER_LIGHT, INK, 1.2,
                      extra=f'transform="translate({x},{y}) rotate({a})"'))
    for x, y in ((10, -24), (24, -16)):
        p.append(path(star(x, y, 4.5, 2), YELLOW, INK, 1.2))
    body_ = "".join(p)
    return group(body_, "scale(-1,1)") if flip else body_


def falling():
    p = [body("x", 160), wing("up", True)]
    p.append(path(star(-18, -18, 4.5, 2), YELLOW, INK, 1.2))
    p.append(path("M0,-5 Q4,0 0,5 Q-4,0 0,-5 Z", FEATHER_LIGHT, INK, 1.2, extra='transform="translate(20,-20) rotate(40)"'))
    return "".join(p)


def draw_all():
    for i, pose in enumerate(("up", "mid", "down"), start=1):
        canvas(f"Bird{i}", flying(pose))
        canvas(f"BirdFrog{i}", carrying(pose, (-8, 0, 8)[i - 1]))
    for i in range(1, 5):
        canvas(f"BirdCatch{i}", catching(i))
    canvas("BirdDieLeft", struck(True))
    canvas("BirdFall1", falling())
