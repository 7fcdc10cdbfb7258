#!/usr/bin/env python3
"""Writes the SVG sources of the play-field pictures into assets/pictures/.

Run: python3 tools/art/playfield.py
The SVGs are the committed sources; the packer renders them at build time.
"""

import sys

import pf_common
import pf_scenery


def main():
    pf_scenery.all_scenery()
    for extra in ("pf_frogs", "pf_birds", "pf_alligator", "pf_fish", "pf_santa"):
        try:
            module = __import__(extra)
        except ModuleNotFoundError:
            continue
        module.draw_all()
    seal_matte_holes()
    print(f"wrote {len(pf_common.WRITTEN)} pictures", file=sys.stderr)


# Pictures drawn with a matte (mask mode 1) and the colour that fills any
# gap the matte would keep: water where the picture sits in the pond.
IN_WATER = ("Frog Splash2", "Frog Splash3", "Frog Water", "Frog Scared", "Frog Ripped", "Fish", "Platform")
MATTE = ("Cloud2", "ScoreBoardr3", "Gauge", "Target", "Platform", "Frog ", "Ali Eyes", "Fish", "Santa", "Got ")


def seal_matte_holes():
    for name in pf_common.WRITTEN:
        if name.startswith(MATTE):
            colour = pf_common.WATER if name.startswith(IN_WATER) else pf_common.INK
            runs = pf_common.seal_holes(name, colour)
            if runs:
                print(f"{name}: sealed {runs} gap rows", file=sys.stderr)


if __name__ == "__main__":
    main()
