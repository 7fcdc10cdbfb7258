"""Shared drawing helpers for the page pictures: colours, lettering, panels and
buttons. Every function returns an SVG fragment as a string; `write` wraps a
fragment into a file of the picture's exact canvas size.

Canvas rules the pictures follow:
- the registration point is the canvas centre, so every canvas has even sizes
  and a sprite's frames share one canvas;
- pictures shown in mask mode 1 or 2 leave their surroundings transparent
  (never painted white), and their outer edge is a dark outline, so the
  half-covered edge pixels come out dark instead of as a pale fringe;
- pictures shown in mask mode 0 paint their whole canvas, black around the
  artwork, because the stage behind the end, About and crew pages is black.
"""
import os

from pages_fontwidth import BOLD

OUT_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "pictures"))

FONT = "Liberation Sans"

# One cartoon palette for all pages.
INK = "#1c2a22"        # outlines and dark lettering
BLACK = "#000000"
CREAM = "#fff4cf"
CREAM_SH = "#f0dca0"
PAPER = "#fffbe6"
GREEN = "#4cb848"
GREEN_D = "#2a8a38"
GREEN_DD = "#1d5e2a"
GREEN_L = "#9be36a"
BLUE = "#3d9be0"
BLUE_D = "#1f5fa0"
BLUE_L = "#a8dcff"
SKY = "#cfefff"
NAVY = "#14264a"
YELLOW = "#ffd43b"
YELLOW_L = "#fff27a"
YELLOW_D = "#e0a000"
ORANGE = "#ff8a1e"
ORANGE_D = "#c85a00"
RED = "#e8332a"
RED_D = "#a3160f"
RED_L = "#ff7a66"
PINK = "#ff7fb6"
PINK_L = "#ffc2dc"
PURPLE = "#8a5bd6"
PURPLE_D = "#57339a"
PURPLE_L = "#c9b0ff"
BROWN = "#a0612c"
BROWN_D = "#6b3a16"
BROWN_L = "#d89a5c"
TEAL = "#2fb8a8"
TEAL_D = "#1a7a70"
GREY = "#9aa4ae"
GREY_D = "#5a636c"
WHITE = "#ffffff"

# Button colour schemes: (base, light, shade).
SCHEMES = {
    "green": (GREEN, GREEN_L, GREEN_D),
    "blue": (BLUE, BLUE_L, BLUE_D),
    "red": (RED, RED_L, RED_D),
    "purple": (PURPLE, PURPLE_L, PURPLE_D),
    "orange": (ORANGE, YELLOW, ORANGE_D),
}


def write(name, width, height, body, comment=None):
    """Writes <name>.svg into the pictures folder at width x height pixels."""
    assert width % 2 == 0 and height % 2 == 0, name + ": canvas sizes must be even"
    head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n' % (width, height, width, height))
    note = "<!-- %s -->\n" % comment if comment else ""
    with open(os.path.join(OUT_DIR, name + ".svg"), "w") as f:
        f.write(head + note + body + "\n</svg>\n")


def text_width(s, size):
    return BOLD.width(s, size)


def fits(s, size, width):
    w = text_width(s, size)
    assert w <= width, "%r at %dpx is %d wide, more than %d" % (s, size, w, width)
    return s


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def text(x, y, s, size, fill=INK, anchor="middle", stroke=None, sw=0, extra=""):
    """Bold lettering with its baseline at y; `stroke` draws an outline behind it."""
    st = ""
    if stroke:
        st = (' stroke="%s" stroke-width="%g" stroke-linejoin="round" paint-order="stroke"'
              % (stroke, sw))
    return ('<text x="%g" y="%g" font-family="%s" font-weight="bold" font-size="%g" '
            'text-anchor="%s" fill="%s"%s%s>%s</text>'
            % (x, y, FONT, size, anchor, fill, st, extra, esc(s)))


def lines(x, y, rows, size, gap, fill=INK, anchor="middle", width=None, **kw):
    """Several lines of lettering from baseline y, `gap` pixels apart."""
    out = []
    for i, row in enumerate(rows):
        if width:
            fits(row, size, width)
        out.append(text(x, y + i * gap, row, size, fill, anchor, **kw))
    return "\n".join(out)


def rect(x, y, w, h, fill, r=0, stroke=INK, sw=3, extra=""):
    st = ' stroke="%s" stroke-width="%g"' % (stroke, sw) if stroke else ""
    return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"%s%s/>'
            % (x, y, w, h, r, fill, st, extra))


def circle(cx, cy, r, fill, stroke=INK, sw=3, extra=""):
    st = ' stroke="%s" stroke-width="%g"' % (stroke, sw) if stroke else ""
    return '<circle cx="%g" cy="%g" r="%g" fill="%s"%s%s/>' % (cx, cy, r, fill, st, extra)


def ellipse(cx, cy, rx, ry, fill, stroke=INK, sw=3, extra=""):
    st = ' stroke="%s" stroke-width="%g"' % (stroke, sw) if stroke else ""
    return ('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"%s%s/>'
            % (cx, cy, rx, ry, fill, st, extra))


def path(d, fill, stroke=INK, sw=3, extra=""):
    st = (' stroke="%s" stroke-width="%g" stroke-linejoin="round" stroke-linecap="round"'
          % (stroke, sw) if stroke else "")
    return '<path d="%s" fill="%s"%s%s/>' % (d, fill, st, extra)


def line(x1, y1, x2, y2, stroke=INK, sw=3):
    return ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
            'stroke-linecap="round"/>' % (x1, y1, x2, y2, stroke, sw))


def group(body, transform=None, extra=""):
    t = ' transform="%s"' % transform if transform else ""
    return "<g%s%s>%s</g>" % (t, extra, body)


def union(shapes, fill, sw=3):
    """Outlines several shapes as one: the dark outline of all of them first,
    then their fills on top, so inner seams disappear. `shapes` are functions
    that take (fill, stroke, sw) and return a fragment."""
    outer = "".join(s(INK, INK, sw * 2) for s in shapes)
    inner = "".join(s(fill, None, 0) for s in shapes)
    return outer + inner


def black_canvas(w, h):
    return rect(0, 0, w, h, BLACK, stroke=None)


def panel(x, y, w, h, fill, r=12, sw=3, rim=None):
    """A rounded panel with a dark outline and an optional lighter inner rim."""
    out = rect(x + sw / 2, y + sw / 2, w - sw, h - sw, fill, r, INK, sw)
    if rim:
        out += rect(x + sw + 2, y + sw + 2, w - 2 * sw - 4, h - 2 * sw - 4, "none", max(r - 4, 2),
                    rim, 2)
    return out


def button(w, h, label_rows, scheme, on, size, bg=None, r=None, label_fill=WHITE):
    """A pill button. Off: the scheme's colour with white lettering. On: lit up
    in yellow with dark lettering inside a ring of the scheme's colour, so the
    hover state reads at a glance. Both looks keep the body in one place."""
    base, light, shade = SCHEMES[scheme]
    out = black_canvas(w, h) if bg == "black" else ""
    inset = 4
    bw, bh = w - 2 * inset, h - 2 * inset
    rr = bh / 2 if r is None else r
    if on:
        out += rect(1.5, 1.5, w - 3, h - 3, base, rr + 2.5, INK, 2)
    out += rect(inset, inset, bw, bh, YELLOW if on else base, rr, INK, 3)
    # lower shade and upper highlight, kept inside the outline
    clip = "clip%d%d%s%d" % (w, h, scheme, on)
    out += ('<clipPath id="%s"><rect x="%g" y="%g" width="%g" height="%g" rx="%g"/></clipPath>'
            % (clip, inset + 1.5, inset + 1.5, bw - 3, bh - 3, max(rr - 1.5, 0)))
    lower = YELLOW_D if on else shade
    out += group(rect(0, inset + bh * 0.62, w, bh, lower, stroke=None)
                 + rect(inset + 6, inset + 3, bw - 12, bh * 0.26, WHITE, bh * 0.13, stroke=None,
                        extra=' opacity="0.5"'),
                 extra=' clip-path="url(#%s)"' % clip)
    n = len(label_rows)
    gap = size + 1
    top = h / 2 - (n - 1) * gap / 2 + size * 0.36
    for i, row in enumerate(label_rows):
        fits(row, size, bw - 4)
        if on:
            out += text(w / 2, top + i * gap, row, size, INK, stroke=WHITE, sw=2.5)
        else:
            out += text(w / 2, top + i * gap, row, size, label_fill, stroke=INK, sw=3.5)
    return out


def star(cx, cy, r, fill, sw=2):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append("%.1f,%.1f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round"/>' % (
        " ".join(pts), fill, INK, sw)
