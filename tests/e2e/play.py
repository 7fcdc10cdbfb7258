"""The play field as the screen must show it and what a throw comes to,
computed from the 8-bit BMPs the packer packed, the places the Game scene's
layout file gives their sprites and the flight's own arithmetic, so the tests
follow the art and the layout as they change: where the slider stands in the
gauge and the power that gives, where a frog of that power comes down and its
fate there, and the frog icons and the round sign."""
import shlex

from intro import Bitmap, border_white
from title import LAYOUT

# The flight: from the catapult's tip at 80 pixels per step upward, gravity
# adding 8 pixels per step each step, inside a frog's bounds on the 800 x 600
# stage (the right wall at x 791, the water line at y 509).
LAUNCH = (78, 401)
LAUNCH_VY = -80
GRAVITY = 8000
BOUNDS = (22, -999999999, 792, 510)
FULL_SPEED, MIN_SPEED = 56, 4
# The slider's pace in the first round: 6 pixels every 30 ms, bouncing
# between the ends of the gauge.
SLIDER_STEP, SLIDER_INTERVAL_MS = 6, 30

# What each fate sounds like in the debug log, and the icon it leaves.
FATES = {
    "bullseye": ("doorslam.wav", "FrogIconBullsEye"),
    "target": ("doorslam.wav", "FrogIconAlive"),
    "water": ("splash.wav", "FrogIconDead"),
    "alligator": ("Alligator.wav", "FrogIconDead"),
}


def read_records(path=LAYOUT):
    """{sprite: (x, y, mask mode, [pictures])} from a scene's layout file."""
    records = {}
    with open(path) as f:
        for line in f:
            fields = shlex.split(line, comments=True)
            if fields:
                records[fields[0]] = (int(fields[1]), int(fields[2]), int(fields[4]), fields[5:])
    return records


def opaque_box(bitmap, matte):
    """The box of the pixels a picture shows: all of it without a mask, and
    without the white joined to its border with a matte."""
    if not matte:
        return (0, 0, bitmap.width, bitmap.height)
    clear = border_white(bitmap)
    xs = [x for y in range(bitmap.height) for x in range(bitmap.width) if (x, y) not in clear]
    ys = [y for y in range(bitmap.height) for x in range(bitmap.width) if (x, y) not in clear]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


class Field:
    """The play field for one placement of the stage on the screen (origin:
    where stage (0, 0) lies); only for a screen at least 800 x 600."""

    def __init__(self, bmp_dir, origin):
        self.bmp_dir = bmp_dir
        self.origin = origin
        self.layout = read_records()
        self.gauge_inner = self.stage_rect("Gauge")
        left, top, right, bottom = self.gauge_inner
        self.gauge_inner = (left + 2, top + 2, right - 2, bottom - 2)
        self.slider = self.bitmap("Slider")
        self.target = self.stage_rect("Target")

    def bitmap(self, picture):
        return Bitmap(f"{self.bmp_dir}/{picture}.bmp")

    def stage_rect(self, sprite, frame=0):
        """Where the sprite's picture shows on the stage, its registration
        point at the centre of the picture."""
        x, y, _, pictures = self.layout[sprite]
        bitmap = self.bitmap(pictures[frame])
        matte = self.mask(sprite) != 0
        left, top, right, bottom = opaque_box(bitmap, matte)
        x0, y0 = x - bitmap.width // 2, y - bitmap.height // 2
        return (x0 + left, y0 + top, x0 + right, y0 + bottom)

    def mask(self, sprite):
        return self.layout[sprite][2]

    def screen(self, x, y):
        return (self.origin[0] + x, self.origin[1] + y)

    # ---- the slider and the power ---------------------------------------------

    def slider_y(self, shot):
        """The stage y of the slider's registration point, found by its
        picture in the gauge's column, or None."""
        x = self.layout["Slider"][0]
        left = x - self.slider.width // 2
        rows = [[self.slider.colour(px, py) for px in range(self.slider.width)] for py in range(self.slider.height)]
        _, top, _, bottom = self.gauge_inner
        for y in range(top - self.slider.height, bottom + self.slider.height):
            if all(shot.pixel(*self.screen(left + px, y + py)) == rows[py][px]
                   for py in range(self.slider.height) for px in range(self.slider.width)):
                return y + self.slider.height // 2
        return None

    def power(self, slider_y):
        _, top, _, bottom = self.gauge_inner
        return max(0, min(100, (bottom - slider_y) * 100 // (bottom - top)))

    def slider_ms_to(self, slider_y, rising, end):
        """How long the running slider, at slider_y and rising or falling,
        takes to next reach the "top" or the "bottom" of the gauge, where it
        turns: the middle of the strongest throws, or of the weakest."""
        _, top, _, bottom = self.gauge_inner
        high, low = top + self.slider.height // 2, bottom - self.slider.height // 2
        if end == "top":
            travel = slider_y - high if rising else (low - slider_y) + (low - high)
        else:
            travel = (slider_y - high) + (low - high) if rising else low - slider_y
        return max(0, travel) * SLIDER_INTERVAL_MS / SLIDER_STEP

    @staticmethod
    def speed(power):
        return max(power * FULL_SPEED // 100, MIN_SPEED)

    # ---- the flight and the fate ------------------------------------------------

    @staticmethod
    def landing(vx):
        """The x at which a frog of speed vx comes down: at the water line,
        or at the wall, which it slides or drops down."""
        x, y, acc = LAUNCH[0], LAUNCH[1], GRAVITY
        while x < BOUNDS[2] and y < BOUNDS[3]:
            x += vx
            y += LAUNCH_VY + acc // 1000
            acc += GRAVITY
        return min(x, BOUNDS[2] - 1)

    def fate(self, x):
        left, _, right, _ = self.target
        w = right - left
        if left < x < right:
            return "bullseye" if left + w // 3 <= x <= right - w // 3 else "target"
        return "alligator" if x > left else "water"

    # ---- pictures on the screen -------------------------------------------------

    def picture_at(self, sprite, picture, step=1):
        """Every step-th pixel the sprite shows with this picture, on the screen."""
        x, y = self.layout[sprite][:2]
        bitmap = self.bitmap(picture)
        clear = border_white(bitmap) if self.mask(sprite) == 1 else set()
        left, top = x - bitmap.width // 2, y - bitmap.height // 2
        return [(self.screen(left + px, top + py), bitmap.colour(px, py))
                for py in range(0, bitmap.height, step) for px in range(0, bitmap.width, step)
                if (px, py) not in clear]

    def icon(self, index, picture):
        return self.picture_at(f"FrogIcon{index:02d}", picture)

    def sign(self, next_round):
        return self.picture_at("Sign", "NextRoundSign" if next_round else "GameOverSign", step=4)
