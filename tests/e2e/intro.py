"""Where the intro's two logos must show on the screen and in what colours,
computed from the 8-bit BMPs the packer packed, and the click sound's samples
from its wave file, so the tests follow the art and the sound as they change."""
import struct

BLACK = (0, 0, 0)  # the stage's background
WHITE_INDEX = 255  # the palette index the masks treat as white

# (picture, stage x, stage y of its registration point, matte?) as the Intro
# layout places them; the registration point is the centre of the picture.
LOGOS = [
    ("Top2Logo.bmp", 400, 265, True),
    ("Top3Aggressive.bmp", 400, 335, False),
]

# Every how many pixels a logo is sampled, across and down.
STEP = 5


class Bitmap:
    """An uncompressed 8-bit BMP: its palette indices, row 0 on top."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] != b"BM":
            raise ValueError(f"{path} is not a BMP")
        offset, = struct.unpack_from("<I", data, 10)
        header, self.width, height, _planes, bits, compression, _size, _xr, _yr, used = \
            struct.unpack_from("<IiiHHIIiiI", data, 14)
        if bits != 8 or compression != 0:
            raise ValueError(f"{path} is not an uncompressed 8-bit BMP ({bits} bits, compression {compression})")
        self.height = abs(height)
        colours = used or 256
        table = 14 + header
        self.palette = [(data[table + 4 * i + 2], data[table + 4 * i + 1], data[table + 4 * i])
                        for i in range(colours)]
        stride = (self.width + 3) & ~3
        self.rows = []
        for y in range(self.height):
            row = self.height - 1 - y if height > 0 else y
            self.rows.append(data[offset + row * stride:offset + row * stride + self.width])

    def index(self, x, y):
        return self.rows[y][x]

    def colour(self, x, y):
        return self.palette[self.index(x, y)]


def border_white(bitmap):
    """The white pixels joined to the border through white, side by side (not
    corner to corner): the part a matte leaves transparent."""
    w, h = bitmap.width, bitmap.height
    seen = set()
    todo = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    while todo:
        x, y = todo.pop()
        if (x, y) in seen or not (0 <= x < w and 0 <= y < h) or bitmap.index(x, y) != WHITE_INDEX:
            continue
        seen.add((x, y))
        todo += [(x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)]
    return seen


class Logos:
    """The intro's logos as the screen must show them, for one placement of
    the stage: origin is where stage (0, 0) lies on the screen, shift how far
    the layout moves them up and left on a small screen."""

    def __init__(self, bmp_dir, origin, shift=(0, 0)):
        self.shown = []
        self.rects = []
        self.centres = []
        for name, x, y, matte in LOGOS:
            bitmap = Bitmap(f"{bmp_dir}/{name}")
            left = origin[0] + x - shift[0] - bitmap.width // 2
            top = origin[1] + y - shift[1] - bitmap.height // 2
            self.rects.append((left, top, left + bitmap.width, top + bitmap.height))
            self.centres.append((origin[0] + x - shift[0], origin[1] + y - shift[1]))
            clear = border_white(bitmap) if matte else set()
            for py in range(0, bitmap.height, STEP):
                for px in range(0, bitmap.width, STEP):
                    colour = BLACK if (px, py) in clear else bitmap.colour(px, py)
                    self.shown.append(((left + px, top + py), colour))

    def gone(self):
        """The same sample points with the logos hidden: all stage background."""
        return [(point, BLACK) for point, _ in self.shown]


def wave_samples(path):
    """The sample bytes of a RIFF wave file (its data chunk)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a wave file")
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if chunk == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise ValueError(f"{path} has no data chunk")
