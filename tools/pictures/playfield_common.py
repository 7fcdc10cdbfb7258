"""Shared colours and SVG helpers for the play-field pictures.

Every picture is a flat cartoon: dark outlines of 2-3 px, one base colour, one
shade and one highlight per material.  The packer maps these colours into the
game's 256-entry palette, so the set is kept small and flat (the sky is the
only gradient).
"""

import os

# Output folder: the packer reads assets/pictures/<picture name>.svg.
ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PICTURES = os.path.join(ROOT, "assets", "pictures")

FONT = 'font-family="Liberation Sans" font-weight="bold"'

# Outline and ink.
INK = "#1c2214"
INK_SOFT = "#3a3428"
EYE_WHITE = "#fafaf2"
PUPIL = "#101010"

# Frog greens.
FROG = "#5cbf3a"
FROG_SHADE = "#3d8f26"
FROG_LIGHT = "#a6ec6e"
FROG_BELLY = "#e6eea0"
FROG_MOUTH = "#c8404a"
FROG_WET = "#3f9a6a"       # frog seen through water
FROG_WET_SHADE = "#2d7656"

# Water.
WATER = "#2f7fc1"
WATER_SHADE = "#23649e"
WATER_DEEP = "#1b4f80"
WATER_LIGHT = "#7cc4f0"
FOAM = "#e8f6ff"

# Plants.
LEAF = "#3f9a3a"
LEAF_SHADE = "#2c6e2a"
LEAF_LIGHT = "#7cc94e"
CATTAIL = "#7a4a20"
CATTAIL_LIGHT = "#a86a34"

# Wood.
WOOD = "#b67c3c"
WOOD_SHADE = "#80542a"
WOOD_LIGHT = "#deaa64"

# Metal.
METAL = "#a4acb6"
METAL_SHADE = "#68707e"
METAL_LIGHT = "#e4eaf0"

# Reds, yellows.
RED = "#d83a2a"
RED_SHADE = "#a02818"
RED_LIGHT = "#ff806a"
YELLOW = "#ffd23a"
YELLOW_SHADE = "#d9a514"
YELLOW_LIGHT = "#fff4a0"
ORANGE = "#f08a24"
ORANGE_SHADE = "#c0601a"
CREAM = "#fff3c8"
BLOOD = "#c0182c"
BLOOD_DARK = "#80101c"

# Clouds and sky.
CLOUD = "#f6faff"
CLOUD_SHADE = "#cadcee"
SKY_TOP = "#3f86d6"
SKY_BOTTOM = "#c4e6ff"

# Greys for stone and the icons.
STONE = "#9a9a8c"
STONE_SHADE = "#6c6c60"
STONE_LIGHT = "#c8c8b8"
GREY_DIM = "#7e8a80"


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


WRITTEN = []


def write(name, width, height, body):
    """Write assets/pictures/<name>.svg (name is the picture name without .bmp)."""
    os.makedirs(PICTURES, exist_ok=True)
    path = os.path.join(PICTURES, name + ".svg")
    with open(path, "w", encoding="utf-8") as out:
        out.write(svg(width, height, body))
    WRITTEN.append(name)


def attrs(fill=None, stroke=INK, width=2.5, extra=""):
    parts = []
    parts.append(f'fill="{fill}"' if fill else 'fill="none"')
    if stroke:
        parts.append(f'stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round" stroke-linecap="round"')
    if extra:
        parts.append(extra)
    return " ".join(parts)


def ellipse(cx, cy, rx, ry, fill, stroke=INK, width=2.5, extra=""):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" {attrs(fill, stroke, width, extra)}/>'


def circle(cx, cy, r, fill, stroke=INK, width=2.5, extra=""):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {attrs(fill, stroke, width, extra)}/>'


def rect(x, y, w, h, fill, stroke=INK, width=2.5, r=0, extra=""):
    rr = f' rx="{r}" ry="{r}"' if r else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}"{rr} {attrs(fill, stroke, width, extra)}/>'


def path(d, fill=None, stroke=INK, width=2.5, extra=""):
    return f'<path d="{d}" {attrs(fill, stroke, width, extra)}/>'


def line(x1, y1, x2, y2, stroke=INK, width=2.5):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{stroke}" '
            f'stroke-width="{width}" stroke-linecap="round"/>')


def text(x, y, size, content, fill, stroke=INK, width=0, anchor="middle", extra=""):
    outline = (f' stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round" paint-order="stroke"'
               if width else "")
    return (f'<text x="{x}" y="{y}" font-size="{size}" {FONT} text-anchor="{anchor}" '
            f'fill="{fill}"{outline} {extra}>{content}</text>')


def group(body, transform=""):
    t = f' transform="{transform}"' if transform else ""
    return f'<g{t}>{body}</g>'


def star(cx, cy, r_out, r_in, points=5, rotate=-90):
    import math
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rotate + i * 180 / points)
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


def limb(d, colour, outer=8, inner=4.5):
    """A rounded stroke with a dark edge: legs, arms, stems."""
    return path(d, None, INK, outer) + path(d, None, colour, inner)


def seal_holes(name, colour):
    """Backs every transparent pixel that no transparent path joins to the
    border with `colour`.  A matte (mask mode 1) keeps such pixels opaque,
    and they would show the transparent white; small gaps between limbs read
    better dark, gaps in water frames as water.  Needs rsvg-convert."""
    import subprocess
    import tempfile
    import png_opacity
    svg_path = os.path.join(PICTURES, name + ".svg")
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "p.png")
        subprocess.check_call(["rsvg-convert", "-o", png, svg_path])
        w, h, grid = png_opacity.opaque_map(png)
    seen = png_opacity.border_transparent(grid)
    runs = []
    for y in range(h):
        x = 0
        while x < w:
            if not grid[y][x] and not seen[y][x]:
                start = x
                while x < w and not grid[y][x] and not seen[y][x]:
                    x += 1
                runs.append(f"M{start},{y}h{x - start}v1h{start - x}z")
            else:
                x += 1
    if not runs:
        return 0
    with open(svg_path, encoding="utf-8") as f:
        text_ = f.read()
    head, rest = text_.split(">\n", 1)
    backing = f'<path d="{"".join(runs)}" fill="{colour}" shape-rendering="crispEdges"/>\n'
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(head + ">\n" + backing + rest)
    return len(runs)
