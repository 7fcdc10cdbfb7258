#!/usr/bin/env python3
"""Checks the play-field pictures against the rules that read them.

Usage: check_playfield.py PNG_DIR   (PNGs from tools/pictures/render.sh)

The game reads opaque rectangles: the target's width and middle third decide
where landings score, the spikes' and a flying frog's rectangles decide an
impalement, the gauge's rectangle bounds the slider.  Opaque means alpha of
at least half, as the packer cuts it.  Prints every figure it checks and
exits 1 when one is off.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_opacity  # noqa: E402

FAILS = []


def check(ok, message):
    print(("ok    " if ok else "FAIL  ") + message)
    if not ok:
        FAILS.append(message)


def stage_rect(box, canvas_w, canvas_h, x, y):
    """A picture's opaque rectangle on the stage, registration point = canvas centre."""
    left, top, right, bottom = box
    return (x - canvas_w // 2 + left, y - canvas_h // 2 + top, x - canvas_w // 2 + right, y - canvas_h // 2 + bottom)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def enclosed_holes(grid):
    """Transparent pixels that the matte keeps opaque (not joined to the border)."""
    h, w = len(grid), len(grid[0])
    seen = png_opacity.border_transparent(grid)
    return sum(1 for y in range(h) for x in range(w) if not grid[y][x] and not seen[y][x])


def main(png_dir):
    cache = {}

    def load(name):
        if name not in cache:
            cache[name] = png_opacity.opaque_map(os.path.join(png_dir, name + ".png"))
        return cache[name]

    def box(name):
        w, h, grid = load(name)
        cols = [x for x in range(w) if any(grid[y][x] for y in range(h))]
        rows = [y for y in range(h) if any(grid[y])]
        return (cols[0], rows[0], cols[-1] + 1, rows[-1] + 1), w, h

    def srect(name, x, y):
        b, w, h = box(name)
        return stage_rect(b, w, h, x, y)

    frogs = (["Frog hop (A)", "Frog Hop (B)", "Frog Hop (C)", "Frog Spin (A)", "Frog Spin (B)", "Frog Spin (C)",
              "Frog Wall Left", "Frog Splash1", "Frog Splash2", "Frog Splash3", "Frog Water L1", "Frog Water L2",
              "Frog Water L3", "Frog Scared1", "Frog Scared2", "Frog Ripped01", "Frog Ripped02", "Frog Ripped03r2",
              "Frog Ripped04r1"] + [f"Frog Ripped{i:02d}" for i in range(5, 16)])
    birds = ["Bird1", "Bird2", "Bird3", "BirdFrog1", "BirdFrog2", "BirdFrog3", "BirdCatch1", "BirdCatch2",
             "BirdCatch3", "BirdCatch4", "BirdDieLeft", "BirdFall1"]
    gator = ["Alligator1", "Alligator2"] + [f"Alligator Bite {s}" for s in ("2", "3", "4b", "5b", "6b", "7")]
    eyes = [f"Ali Eyes {s}" for s in ("FL", "L", "LC", "C", "RC", "R", "FR")]
    fish = ["FishSwim1", "FishSwim2", "FishSmile1", "FishSmile2", "FishEatA1", "FishEatA2", "FishEatB1", "FishEatB2"]
    santa = ["SantaR1", "SantaR2", "SantaCaneMaskR"]
    families = {"frog": frogs, "bird": birds, "alligator": gator + eyes, "fish": fish, "santa": santa,
                "catapult": ["Catapulta", "Catapultb", "Catapultc", "Catapultd"],
                "spike": ["Spike1", "Spike2", "Spike3", "Spike4", "SpikeBlood1", "SpikeBlood2", "SpikeBlood3"],
                "frog icon": ["FrogIconWait", "FrogIconMe", "FrogIconAlive", "FrogIconDead", "FrogIconBullsEye"],
                "quit": ["Quit Off", "Quit On"], "points": ["Got 25", "Got 100"]}

    # One canvas per sprite, so frames line up.
    for family, names in families.items():
        sizes = {load(n)[:2] for n in names}
        check(len(sizes) == 1, f"{family}: one canvas for {len(names)} pictures {sorted(sizes)}")

    # Mode 0 pictures show their whole rectangle: no transparent pixel.
    for name in ["SkyGradient", "Water", "Slider", "Quit Off", "Quit On"] + families["frog icon"]:
        w, h, grid = load(name)
        holes = sum(1 for row in grid for v in row if not v)
        check(holes == 0, f"{name}: mode 0, {holes} transparent pixels")

    # Mode 1 pictures: a transparent hole not joined to the border would show white.
    matte = (["Cloud2", "ScoreBoardr3", "Gauge", "Target", "Platform"] + frogs + eyes + fish + santa
             + families["points"])
    for name in matte:
        holes = enclosed_holes(load(name)[2])
        check(holes == 0, f"{name}: mode 1, {holes} enclosed transparent pixels")

    # Target: landings x = 78 + 21 vx, vx 4..33, judged with t.left < x < t.right;
    # a bull's-eye when t.left + w/3 <= x <= t.right - w/3.
    t = srect("Target", 649, 558)
    w = t[2] - t[0]
    spots = [78 + 21 * vx for vx in range(4, 34)]
    on = [x for x in spots if t[0] < x < t[2]]
    bulls = [x for x in spots if t[0] + w // 3 <= x <= t[2] - w // 3]
    print(f"      target stage rect {t}, middle third {t[0] + w // 3}..{t[2] - w // 3}")
    check(len(on) == 7, f"target: {len(on)} landing spots on it {on}")
    check(len(bulls) == 2, f"target: {len(bulls)} bull's-eye spots {bulls}")

    # A frog sitting on the target: feet (bottom of hop A at y 509) against the target's top.
    feet = srect("Frog hop (A)", 666, 509)[3]
    check(abs(feet - t[1]) <= 10, f"frog on the target: feet at y {feet}, target top at y {t[1]}")

    # The right wall: frogs thrown with vx 36..56 reach x 791 at these heights.
    hits = {}
    for vx in range(34, 57):
        x, y, vy = 78, 401, -80
        for n in range(1, 100):
            x += vx
            vy += 8
            y += vy
            if x >= 791 or y >= 509:
                break
        if y < 509:
            hits.setdefault(y, []).append(vx)
    spikes = {name: y for name, y in (("Spike05", 365), ("Spike04", 336), ("Spike03", 307), ("Spike02", 278),
                                       ("Spike01", 249), ("Spike00", 220))}
    for y, vxs in sorted(hits.items()):
        for frame in ("Frog Spin (A)", "Frog Spin (B)", "Frog Spin (C)"):
            r = list(srect(frame, 791, y))
            r[1] += 12
            r[3] -= 12
            struck = []
            for name, sy in spikes.items():
                s = list(srect("Spike4", 786, sy))
                s[1] += 15
                if overlap(s, r):
                    struck.append(name)
            print(f"      wall hit at y {y} (vx {vxs[0]}..{vxs[-1]}), {frame}: {struck or 'slides down'}")
            if 240 <= y <= 365:
                check(bool(struck), f"a frog hitting the wall at y {y} beside the spikes is impaled ({frame})")

    # Gauge and slider: the slider's bounds are the gauge's rectangle shrunk by 2.
    g = srect("Gauge", 30, 310)
    inner = (g[0] + 2, g[1] + 2, g[2] - 2, g[3] - 2)
    check(inner[0] + 1 < 20 < inner[2] - 2, f"slider x 20 strictly inside the gauge's inner columns {inner[0]}..{inner[2] - 1}")
    check(inner[3] - inner[1] >= 180, f"slider travel rows {inner[1]}..{inner[3] - 1} ({inner[3] - inner[1]} px)")
    check(load("Gauge")[:2] == (30, 210), "gauge canvas 30 x 210, opaque all over")

    # Score board: the text sprites' insets are measured from the picture's own rectangle.
    b = srect("ScoreBoardr3", 703, 30)
    check(b == (608, 7, 798, 53), f"score board stage rect {b}")
    q = srect("Quit Off", 651, 36)
    check(q[0] >= b[0] and q[2] <= b[0] + 72 and q[1] >= b[1] and q[3] <= b[3], f"Quit button {q} on the board's left part")

    # Catapult and platform: the catapult's foot stands on the platform.
    c = srect("Catapulta", 78, 464)
    p = srect("Platform", 67, 558)
    check(p[1] <= c[3] <= p[1] + 24, f"catapult bottom y {c[3]} on the platform (top y {p[1]})")

    # Santa: standing just above the target at home, and rows symmetric enough
    # that a fall ends with its boots on the stage bottom.
    s = srect("SantaR1", 660, 486)
    check(0 <= t[1] - s[3] <= 4, f"Santa at home: boots end at y {s[3]}, target top {t[1]}")
    h = s[3] - s[1]
    land_y = 600 - h // 2 - 1
    boots = srect("SantaR1", 660, land_y)[3]
    check(596 <= boots <= 601, f"Santa landed at y {land_y}: boots end at y {boots}")

    # Overlays: the cane mask lies on the cane of the figure, the eyes on the alligator's head.
    def inside(part, whole):
        _, _, a = load(part)
        _, _, b_ = load(whole)
        total = sum(v for row in a for v in row)
        covered = sum(1 for y, row in enumerate(a) for x, v in enumerate(row) if v and b_[y][x])
        return covered, total
    for pose in ("SantaR1", "SantaR2"):
        covered, total = inside("SantaCaneMaskR", pose)
        check(covered == total, f"cane mask on {pose}'s cane: {covered}/{total} pixels")
    for e in eyes:
        covered, total = inside(e, "Alligator2")
        check(covered == total, f"{e} on the alligator's head: {covered}/{total} pixels")

    print(f"{len(FAILS)} failed")
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "/tmp/playfield-png"))
