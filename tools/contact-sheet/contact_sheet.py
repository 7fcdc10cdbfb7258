#!/usr/bin/env python3
"""Contact sheets of the game's pictures at 1:1.

Usage: contact_sheet.py PICTURE_DIR PICTURE_LIST OUT_PREFIX
PICTURE_DIR holds the packed 8-bit BMPs (the packer's bmp/ folder) or PNGs
rendered from the SVG sources.  Writes OUT_PREFIX-pictures.png (every picture
of the list, pure white shown as the grey background, as the masks would)
and OUT_PREFIX-mirrored.png (the pictures marked % in the list, flipped left
to right and named as the loader names the mirrored casts, "...RX").
"""

import os
import subprocess
import sys
import tempfile

BACKGROUND = "#808080"
MAX_ROW = 1600
GAP = 8


def labelled_cell(source, label, flop, out):
    args = ["convert", source, "-alpha", "set", "-fuzz", "0", "-transparent", "#ffffff"]
    if flop:
        args.append("-flop")
    args += ["-bordercolor", "none", "-border", "2", "-background", BACKGROUND, "-fill", "white",
             "-font", "Liberation-Sans", "-pointsize", "11", f"label:{label}", "-gravity", "center",
             "-append", "-flatten", out]
    subprocess.check_call(args)


def size(png):
    return tuple(map(int, subprocess.check_output(["identify", "-format", "%w %h", png]).split()))


def sheet(cells, out, title):
    """Packs the cells in rows of at most MAX_ROW pixels, tallest first."""
    cells = sorted(cells, key=lambda c: -size(c)[1])
    rows, row, width = [], [], 0
    for cell in cells:
        w = size(cell)[0] + GAP
        if row and width + w > MAX_ROW:
            rows.append(row)
            row, width = [], 0
        row.append(cell)
        width += w
    if row:
        rows.append(row)
    with tempfile.TemporaryDirectory() as tmp:
        strips = []
        for i, r in enumerate(rows):
            strip = os.path.join(tmp, f"row{i}.png")
            args = ["convert", "-background", BACKGROUND, "-gravity", "south"]
            for cell in r:
                args += [cell, "-size", f"{GAP}x1", f"xc:{BACKGROUND}"]
            subprocess.check_call(args + ["+append", strip])
            strips.append(strip)
        args = ["convert", "-background", BACKGROUND, "-fill", "white", "-font", "Liberation-Sans-Bold",
                "-pointsize", "16", f"label:{title}"]
        for strip in strips:
            args += ["-size", f"1x{GAP}", f"xc:{BACKGROUND}", strip]
        subprocess.check_call(args + ["-gravity", "west", "-append", "-bordercolor", BACKGROUND,
                                      "-border", str(GAP), "+repage", "-depth", "8", out])


def main(picture_dir, list_path, prefix):
    names = [l.strip() for l in open(list_path, encoding="utf-8") if l.strip() and not l.startswith("#")]
    with tempfile.TemporaryDirectory() as tmp:
        plain, mirrored, missing = [], [], []
        for i, entry in enumerate(names):
            base = entry.lstrip("%$").rsplit(".", 1)[0]
            source = None
            for ext in (".bmp", ".png"):
                candidate = os.path.join(picture_dir, base + ext)
                if os.path.exists(candidate):
                    source = candidate
                    break
            if not source:
                missing.append(base)
                continue
            w, h = size(source)
            cell = os.path.join(tmp, f"p{i}.png")
            labelled_cell(source, f"{base} {w}x{h}", False, cell)
            plain.append(cell)
            if entry.startswith("%"):
                cell = os.path.join(tmp, f"m{i}.png")
                labelled_cell(source, f"{base}RX", True, cell)
                mirrored.append(cell)
        sheet(plain, prefix + "-pictures.png", f"{len(plain)} pictures at 1:1 ({picture_dir})")
        sheet(mirrored, prefix + "-mirrored.png", f"{len(mirrored)} mirrored casts (RX)")
    for base in missing:
        print("contact sheet: no picture for", base, file=sys.stderr)
    print(prefix + "-pictures.png", prefix + "-mirrored.png")


if __name__ == "__main__":
    main(*sys.argv[1:4])
