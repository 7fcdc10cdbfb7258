"""Where the title page, the rules page and the pupils must show on the
screen and in what colours, computed from the 8-bit BMPs the packer packed
and the places the Game scene's layout file gives their sprites, so the tests
follow the art and the layout as they change."""
import os
import shlex

from intro import Bitmap, border_white

LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "layout", "Game.txt")

# The sprites that lie on the title page, drawn over it; the rules page has
# its OK button and, once scheduled, the two hints.
TITLE_PARTS = ["LeftLeg", "RightLeg", "LeftArm", "RightArm", "LeftEye", "RightEye", "TitlePlay", "TitleRules",
               "TitleQuit"]
RULES_PARTS = ["OkButton", "Hint1a", "Hint2"]
# How far a pupil looks away from the centre of its eye.
PUPIL_TRAVEL = 5
# Every how many pixels a page is sampled, across and down.
STEP = 5


def read_layout(path=LAYOUT):
    """{sprite: (x, y, [pictures])} from a scene's layout file."""
    records = {}
    with open(path) as f:
        for line in f:
            fields = shlex.split(line, comments=True)
            if fields:
                records[fields[0]] = (int(fields[1]), int(fields[2]), fields[5:])
    return records


class Page:
    """One page as the screen must show it: origin is where stage (0, 0)
    lies on the screen; shift how far the layout moves the page and its
    parts up and left on a small screen; lower how far it sets the page
    down first; step is how far apart the samples lie."""

    def __init__(self, bmp_dir, frame, origin, shift=(0, 0), lower=0, step=STEP):
        self.bmp_dir = bmp_dir
        self.layout = read_layout()
        self.origin = origin
        self.offset = (-shift[0], lower - shift[1])
        x, y, pictures = self.layout["TitlePage"]
        self.centre = self.place(x, y)
        page = self.bitmap(pictures[frame])
        covered = [self.rect(name) for name in (TITLE_PARTS if frame == 0 else RULES_PARTS)]
        left, top = self.centre[0] - page.width // 2, self.centre[1] - page.height // 2
        clear = border_white(page)
        self.shown = []
        for py in range(0, page.height, step):
            for px in range(0, page.width, step):
                point = (left + px, top + py)
                if (px, py) in clear or any(inside(point, r) for r in covered):
                    continue
                self.shown.append((point, page.colour(px, py)))

    def bitmap(self, picture):
        return Bitmap(f"{self.bmp_dir}/{picture}.bmp")

    def place(self, x, y):
        return (self.origin[0] + x + self.offset[0], self.origin[1] + y + self.offset[1])

    def rect(self, sprite, margin=PUPIL_TRAVEL + 1):
        """The screen rectangle every picture of a part can cover, with room
        for the pupils' travel."""
        x, y, pictures = self.layout[sprite]
        cx, cy = self.place(x, y)
        w = max(self.bitmap(p).width for p in pictures) // 2 + margin
        h = max(self.bitmap(p).height for p in pictures) // 2 + margin
        return (cx - w, cy - h, cx + w, cy + h)

    def centre_of(self, sprite):
        x, y, _ = self.layout[sprite]
        return self.place(x, y)

    def pupils(self, dx, dy):
        """Every opaque pixel of both pupils, looking (dx, dy) from centre."""
        pupil = self.bitmap("Pupil")
        clear = border_white(pupil)
        shown = []
        for eye in ("LeftEye", "RightEye"):
            cx, cy = self.centre_of(eye)
            left, top = cx + dx - pupil.width // 2, cy + dy - pupil.height // 2
            shown += [((left + px, top + py), pupil.colour(px, py))
                      for py in range(pupil.height) for px in range(pupil.width) if (px, py) not in clear]
        return shown


def inside(point, rect):
    return rect[0] <= point[0] < rect[2] and rect[1] <= point[1] < rect[3]
