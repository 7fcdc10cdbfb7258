#!/usr/bin/env python3
"""Writes assets/palette.txt, the game's one 256-colour table.

Run by hand when the palette design changes; the build only reads the text.
Layout: 0 black, a grey ramp, eighteen hues in eleven shades each, nine muted
hues (browns, olives, skin) in four shades, then the colours that text casts
and masks need at fixed places: 252 yellow, 253 light grey, 254 near-white
(opaque white of the pictures), 255 white (transparent).
"""
import colorsys
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "palette.txt")

entries = [((0, 0, 0), "black")]
for g in range(1, 17):
    v = round(g * 232 / 16)
    entries.append(((v, v, v), "grey"))

# (value, saturation) from dark to pale.
SHADES = [(0.25, 0.9), (0.35, 0.9), (0.45, 0.9), (0.55, 0.9), (0.65, 0.9), (0.75, 0.85),
          (0.85, 0.8), (0.95, 0.7), (1.0, 0.5), (1.0, 0.3), (1.0, 0.15)]
for h in range(18):
    for v, s in SHADES:
        r, g, b = colorsys.hsv_to_rgb(h / 18, s, v)
        entries.append(((round(r * 255), round(g * 255), round(b * 255)), "hue %d" % (h * 20)))

MUTED = [(0.35, 0.45), (0.55, 0.4), (0.75, 0.35), (0.9, 0.3)]
for h in range(9):
    for v, s in MUTED:
        r, g, b = colorsys.hsv_to_rgb((h * 40 + 20) / 360, s, v)
        entries.append(((round(r * 255), round(g * 255), round(b * 255)), "muted %d" % (h * 40 + 20)))

while len(entries) < 252:
    entries.append(((128, 128, 128), "mid grey"))
entries += [((255, 255, 0), "yellow (text)"), ((240, 240, 240), "light grey (text)"),
            ((248, 248, 248), "near-white: opaque white of the pictures"),
            ((255, 255, 255), "white: transparent")]
assert len(entries) == 256, len(entries)

with open(OUT, "w") as f:
    f.write("# The game palette: 256 lines of red green blue, index 0 first.\n")
    f.write("# Made by tools/packer/make_palette.py; every picture is quantised to it.\n")
    for i, ((r, g, b), what) in enumerate(entries):
        f.write("%3d %3d %3d  # %d %s\n" % (r, g, b, i, what))
