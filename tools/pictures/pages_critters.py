"""Small cartoon figures shared by several pages: the studio's frog, a lily pad
and a water lily."""
import math

from pages_common import (INK, GREEN, GREEN_D, GREEN_L, PINK, PINK_L, WHITE, YELLOW,
                         circle, ellipse, path, union)


def frog_face(cx, cy, s, look=(0, 0), smile=True, pupils=True):
    """A frog's head centred at (cx, cy), s = scale (1 = 60 px wide)."""
    hw, hh = 30 * s, 18 * s
    ex, ey, er = 15 * s, -15 * s, 10 * s
    shapes = [
        lambda f, st, sw: ellipse(cx, cy, hw, hh, f, st, sw),
        lambda f, st, sw: circle(cx - ex, cy + ey, er, f, st, sw),
        lambda f, st, sw: circle(cx + ex, cy + ey, er, f, st, sw),
    ]
    sw = max(1.5, 2.5 * s)
    out = union(shapes, GREEN, sw / 2 + 0.5)
    out += ellipse(cx, cy + 4 * s, hw * 0.7, hh * 0.45, GREEN_L, None, 0, ' opacity="0.6"')
    for side in (-1, 1):
        out += circle(cx + side * ex, cy + ey, er * 0.68, WHITE, INK, sw * 0.7)
        if pupils:
            out += circle(cx + side * ex + look[0] * s, cy + ey + look[1] * s, er * 0.32, INK, None)
    if smile:
        out += path("M%g,%g Q%g,%g %g,%g" % (cx - hw * 0.55, cy + 2 * s, cx, cy + hh * 0.95,
                                             cx + hw * 0.55, cy + 2 * s), "none", INK, sw * 0.8)
        out += ellipse(cx - hw * 0.72, cy + 4 * s, 4 * s, 2.5 * s, PINK, None)
        out += ellipse(cx + hw * 0.72, cy + 4 * s, 4 * s, 2.5 * s, PINK, None)
    return out


def lily_pad(cx, cy, rx, ry, fill=GREEN, shade=GREEN_D, sw=3, notch=0.5, angle=-90):
    """A lily pad: an ellipse with a wedge cut out towards `angle` degrees."""
    a = notch
    t = math.radians(angle)
    x1, y1 = cx + rx * math.cos(t - a / 2), cy + ry * math.sin(t - a / 2)
    x2, y2 = cx + rx * math.cos(t + a / 2), cy + ry * math.sin(t + a / 2)
    d = "M%g,%g L%g,%g A%g,%g 0 1 1 %g,%g Z" % (cx, cy, x2, y2, rx, ry, x1, y1)
    out = path(d, fill, INK, sw)
    # two veins for texture, away from the notch
    for dt in (2.2, -2.2):
        vx, vy = cx + rx * 0.6 * math.cos(t + dt), cy + ry * 0.6 * math.sin(t + dt)
        out += path("M%g,%g L%g,%g" % (cx, cy, vx, vy), "none", shade, max(1, sw * 0.6))
    return out


def water_lily(cx, cy, r):
    """A pink water lily flower."""
    out = ""
    for ang in (-70, -35, 0, 35, 70):
        out += ellipse(cx, cy - r * 0.45, r * 0.28, r * 0.6, PINK, INK, 2,
                       ' transform="rotate(%d %g %g)"' % (ang, cx, cy))
    for ang in (-20, 20):
        out += ellipse(cx, cy - r * 0.35, r * 0.22, r * 0.5, PINK_L, INK, 2,
                       ' transform="rotate(%d %g %g)"' % (ang, cx, cy))
    out += circle(cx, cy - r * 0.1, r * 0.18, YELLOW, INK, 1.5)
    return out
