#!/usr/bin/env python3
"""Composes a rough 800 x 600 still of the play field from rendered PNGs.

Usage: preview_playfield.py PICTURE_DIR OUT.png
PICTURE_DIR holds PNGs from render.sh or the packer's BMPs.
Each sprite is placed with its canvas centre on its position (the
registration point), in the game's drawing order, with alpha cut at half
as the packer does (BMPs: white is transparent).  Mirrored pictures (names ending in RX) are flopped.
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUT = os.path.join(HERE, "..", "..", "assets", "layout", "Game.txt")


def layout():
    homes = {}
    with open(LAYOUT, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*"([^"]+)"\s+(-?\d+)\s+(-?\d+)\s+(\d)\s+(\d)', line)
            if m:
                homes[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    return homes


def scene_busy(homes):
    """A moment of play with most pictures on show."""
    s = []
    s += [("SkyGradient", 20 + 40 * i, 300) for i in range(20)]
    s += [("Weeds", 40 + 80 * i, 496) for i in range(10)]
    s += [("Cloud2RX", *homes["Cloud1"]), ("Cloud2", *homes["Cloud2"])]
    s += [("Water", *homes["Water"]), ("ScoreBoardr3", *homes["ScoreBoard"]), ("Quit Off", *homes["Quit"])]
    icons = ["FrogIconBullsEye", "FrogIconAlive", "FrogIconDead", "FrogIconMe"] + ["FrogIconWait"] * 6
    s += [(icons[i], *homes[f"FrogIcon{i:02d}"]) for i in range(10)]
    s += [("Gauge", *homes["Gauge"]), ("Slider", 20, 300), ("Target", *homes["Target"]),
          ("Platform", *homes["Platform"])]
    frames = ["Spike4", "Spike4", "SpikeBlood2", "Spike3", "Spike4", "Spike1"]
    for i, n in enumerate(["Spike05", "Spike04", "Spike03", "Spike02", "Spike01", "Spike00"]):
        s.append((frames[i], *homes[n]))
    s += [("Catapulta", *homes["TheCatapult"])]
    s += [("Bird1", 260, 110), ("Bird2RX", 470, 160), ("BirdFrog2RX", 140, 210), ("BirdCatch3", 560, 135)]
    s += [("Frog hop (A)", 48, 501), ("Frog Spin (B)", 330, 60), ("Frog hop (A)", 666, 509),
          ("Frog Water L1", 420, 556), ("Frog Wall Left", 791, 265), ("Frog Hop (B)", 8, 491)]
    s += [("Alligator2", *homes["Alligator01"]), ("Ali Eyes LC", *homes["Alligator01"])]
    s += [("FishSwim1", 340, 566), ("FishSmile1RX", 476, 560)]
    s += [("Got 100", *homes["GotPoints"])]
    return s


def compose(png_dir, out, items):
    args = ["convert", "-size", "800x600", "xc:black"]
    for name, x, y in items:
        base, flop = (name[:-2], True) if name.endswith("RX") else (name, False)
        png = os.path.join(png_dir, base + ".png")
        bmp = os.path.join(png_dir, base + ".bmp")
        if os.path.exists(bmp):
            # Packed pictures: white is the transparent colour.
            png, cut = bmp, ["-alpha", "set", "-fuzz", "0", "-transparent", "#ffffff"]
        elif os.path.exists(png):
            cut = ["-alpha", "set", "-channel", "A", "-threshold", "50%", "+channel"]
        else:
            print("missing", base, file=sys.stderr)
            continue
        w, h = map(int, subprocess.check_output(["identify", "-format", "%w %h", png]).split())
        args += ["(", png] + cut
        if flop:
            args.append("-flop")
        args += [")", "-geometry", f"{x - w // 2:+d}{y - h // 2:+d}", "-composite"]
    args.append(out)
    subprocess.check_call(args)


if __name__ == "__main__":
    png_dir, out = sys.argv[1], sys.argv[2]
    compose(png_dir, out, scene_busy(layout()))
