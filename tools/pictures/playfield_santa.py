"""The hidden Santa figure: one 64 x 80 canvas, registration point (32, 40),
facing right.  The figure fills rows -36..+35 round the registration point,
so at home (660, 486) its boots rest just above the target's top, and after
a fall it stands on the stage bottom.  The cane sits at the same place in
both poses, and "SantaCaneMaskR" is that cane alone (the hit shape)."""

from playfield_common import *  # noqa: F401,F403

W, H = 64, 80
CX, CY = 32, 40

COAT = "#d02828"
COAT_SHADE = "#9c1a1a"
TRIM = "#f4f4ee"
SKIN = "#f2c290"
BOOT = "#2a2220"
BELT = "#2a2220"

CANE = "M22,33 L22,-20 Q22,-29 26.5,-29 Q30,-29 29.5,-24"


def cane():
    p = [path(CANE, None, INK, 6.5), path(CANE, None, TRIM, 3.5)]
    p.append(path(CANE, None, RED, 3.5, extra='stroke-dasharray="3 4"'))
    return "".join(p)


def figure(jump):
    p = []
    if jump:
        p.append(limb("M-8,18 L-14,24 L-8,30", COAT_SHADE, 9, 5.5))
        p.append(limb("M6,18 L12,26 L6,31", COAT_SHADE, 9, 5.5))
        p.append(ellipse(-6, 32, 6, 3.5, BOOT, INK, 2))
        p.append(ellipse(9, 32, 6, 3.5, BOOT, INK, 2))
    else:
        p.append(rect(-11, 16, 21, 14, COAT_SHADE, INK, 2.2))
        p.append(line(-0.5, 20, -0.5, 29, INK, 2))
        p.append(path("M-14,34.5 Q-14,27 -7,28 L-2,28 L-2,34.5 Z", BOOT, INK, 2))
        p.append(path("M0,34.5 L0,28 L6,28 Q13,27 13,34.5 Z", BOOT, INK, 2))
    # Back arm.
    back_arm = "M-12,-2 L-18,-14" if jump else "M-12,-2 L-18,10"
    p.append(limb(back_arm, COAT_SHADE, 8.5, 5))
    p.append(circle(-18 if jump else -18, -15 if jump else 11, 3.6, TRIM, INK, 1.8))
    # Coat.
    p.append(path("M-15,18 Q-17,-6 -8,-12 L8,-12 Q18,-6 16,18 Z", COAT, INK, 2.5))
    p.append(rect(-16, 14, 33, 6, TRIM, INK, 2, r=3))
    p.append(rect(-15, 5, 31, 5, BELT, INK, 1.5))
    p.append(rect(-1, 4.5, 6, 6, YELLOW, INK, 1.5))
    p.append(path("M-8,-8 Q-12,2 -10,12", None, "#f06050", 2))
    # Head: face, beard and hat.
    p.append(path("M-9,-18 Q-10,-4 1,-2 Q12,-4 11,-18 Z", TRIM, INK, 2.2))
    p.append(ellipse(1, -20, 8, 6.5, SKIN, INK, 2))
    p.append(circle(5, -22, 1.4, INK, None))
    p.append(circle(9, -19, 2, "#f08a80", INK, 1))
    p.append(path("M-4,-15 q6,4 14,-1", TRIM, INK, 1.6))
    p.append(path("M-9,-24 Q-6,-34 8,-30 Q14,-28 16,-24 Z", COAT, INK, 2.2))
    p.append(limb("M-10,-27 Q-14,-34 -20,-30", COAT, 6, 3))
    p.append(circle(-21, -30.5, 4, TRIM, INK, 1.8))
    p.append(rect(-10, -26.5, 27, 5, TRIM, INK, 1.8, r=2.5))
    # The cane in the front hand.
    p.append(cane())
    p.append(circle(22, 2, 3.8, TRIM, INK, 1.8))
    front_arm = "M10,-6 L21,2"
    p.append(limb(front_arm, COAT, 8.5, 5))
    return "".join(p)


def canvas(name, body):
    write(name, W, H, group(body, f"translate({CX},{CY})"))


def draw_all():
    canvas("SantaR1", figure(False))
    canvas("SantaR2", figure(True))
    canvas("SantaCaneMaskR", cane())
