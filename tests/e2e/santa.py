"""Where the hidden figure must show on the screen and in what colours,
computed from the 8-bit BMPs the packer packed and the place the Game scene's
layout file gives it, so the tests follow the art and the layout as they
change. The figure facing left is the packed picture mirrored left-right, as
the game's loader makes "SantaR1RX.bmp" from "SantaR1.bmp"."""
from intro import Bitmap, border_white
from title import read_layout

# Every how many pixels the figure is sampled, across and down.
STEP = 3
# The figure facing left: standing, and in the jump pose.
FACING_LEFT = ("SantaR1", "SantaR2")


class Figure:
    """One picture of the figure, mirrored when it faces left: the opaque
    pixels as offsets from its registration point (the centre of the
    picture) and their colours."""

    def __init__(self, bmp_dir, picture, mirrored=True):
        bitmap = Bitmap(f"{bmp_dir}/{picture}.bmp")
        clear = border_white(bitmap)
        self.name = picture + ("RX" if mirrored else "")
        self.samples = []
        for py in range(0, bitmap.height, STEP):
            for px in range(0, bitmap.width, STEP):
                if (px, py) in clear:
                    continue
                x = bitmap.width - 1 - px if mirrored else px
                self.samples.append(((x - bitmap.width // 2, py - bitmap.height // 2), bitmap.colour(px, py)))

    def at(self, centre, inside=None):
        """((x, y), colour) pairs with the figure's registration point at
        centre on the screen; inside, when given, keeps only the points in
        that (left, top, right, bottom) rectangle."""
        points = []
        for (dx, dy), colour in self.samples:
            point = (centre[0] + dx, centre[1] + dy)
            if inside and not (inside[0] <= point[0] < inside[2] and inside[1] <= point[1] < inside[3]):
                continue
            points.append((point, colour))
        return points


def home():
    """The figure's home on the stage, from the layout file."""
    x, y, _ = read_layout()["Santa"]
    return x, y


def find(shot, figures, x, ys, stage):
    """The first (figure name, y) at which one of the figures shows whole in
    the screenshot with its registration point at (x, y), for y in ys; only
    the part on the stage rectangle counts. None when it shows nowhere."""
    for y in ys:
        for figure in figures:
            points = figure.at((x, y), stage)
            if len(points) > 20 and all(shot.pixel(px, py) == colour for (px, py), colour in points):
                return figure.name, y
    return None
