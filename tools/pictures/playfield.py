#!/usr/bin/env python3
"""Writes the SVG sources of the play-field pictures into assets/pictures/.

Run: python3 tools/pictures/playfield.py
The SVGs are the committed sources; the packer renders them at build time.
"""

import sys

import playfield_common
import playfield_scenery


def main():
    playfield_scenery.all_scenery()
    for extra in ("playfield_frogs", "playfield_birds", "playfield_alligator", "playfield_fish", "playfield_santa"):
        try:
            module = __import__(extra)
        except ModuleNotFoundError:
            continue
        module.draw_all()
    seal_matte_holes()
    print(f"wrote {len(playfield_common.WRITTEN)} pictures", file=sys.stderr)


# Pictures drawn with a matte (mask mode 1) and the colour that fills any
# gap the matte would keep: water where the picture sits in the pond.
IN_WATER = ("Frog Splash2", "Frog Splash3", "Frog Water", "Frog Scared", "Frog Ripped", "Fish", "Platform")
MATTE = ("Cloud2", "ScoreBoardr3", "Gauge", "Target", "Platform", "Frog ", "Ali Eyes", "Fish", "Santa", "Got ")


def seal_matte_holes():
    for name in playfield_common.WRITTEN:
        if name.startswith(MATTE):
            colour = playfield_common.WATER if name.startswith(IN_WATER) else playfield_common.INK
            runs = playfield_common.seal_holes(name, colour)
            if runs:
                print(f"{name}: sealed {runs} gap rows", file=sys.stderr)


if __name__ == "__main__":
    main()
