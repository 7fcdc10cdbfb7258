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
    print(f"wrote {len(pf_common.WRITTEN)} pictures", file=sys.stderr)


if __name__ == "__main__":
    main()
