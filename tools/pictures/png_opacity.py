"""Reads the 8-bit RGBA PNGs that rsvg-convert writes, without extra modules."""

import struct
import zlib


def read_rgba(path):
    """Returns (width, height, rows), rows[y] being a bytes object of RGBA."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: expected 8-bit RGB or RGBA, not interlaced")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += chunk
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if channels == 3:
            rgba = bytearray()
            for x in range(width):
                rgba += line[3 * x:3 * x + 3] + b"\xff"
            rows.append(bytes(rgba))
        else:
            rows.append(bytes(line))
        prev = line
    return width, height, rows


def opaque_map(path):
    """Opaque as the packer sees it: alpha of at least half."""
    w, h, rows = read_rgba(path)
    return w, h, [[row[4 * x + 3] >= 128 for x in range(w)] for row in rows]


def opaque_box(path):
    """(left, top, right, bottom) of the opaque pixels, right/bottom exclusive; None if empty."""
    w, h, grid = opaque_map(path)
    cols = [x for x in range(w) if any(grid[y][x] for y in range(h))]
    rows = [y for y in range(h) if any(grid[y])]
    if not cols:
        return None
    return cols[0], rows[0], cols[-1] + 1, rows[-1] + 1


def border_transparent(grid):
    """Which transparent pixels a transparent path joins to the border: the
    ones a matte (mask mode 1) makes see-through.  `grid` holds True where
    opaque; the result holds True where such a pixel lies."""
    h, w = len(grid), len(grid[0])
    seen = [[False] * w for _ in range(h)]
    stack = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    while stack:
        x, y = stack.pop()
        if 0 <= x < w and 0 <= y < h and not seen[y][x] and not grid[y][x]:
            seen[y][x] = True
            stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    return seen
