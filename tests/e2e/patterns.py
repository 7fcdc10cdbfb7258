"""What the smoke program (SdlSmoke.cpp) draws and plays, computed again here
so the tests can tell whether it reached the screen and the sound file."""

GRAY = (128, 128, 128)
BYTES_PER_SECOND = 11025  # 8-bit mono at 11025 samples per second
LONG_SOUND_BYTES = BYTES_PER_SECOND * 5


def palette(index):
    return (index, 255 - index, (index * 7) & 255)


def short_sound():
    return bytes(0x10 + i % 0x60 for i in range(2205))


class Placement:
    """Where the client shows on the screen: client pixel (x, y) is the
    scale x scale block whose top-left screen pixel is (left + scale x,
    top + scale y)."""

    def __init__(self, client_width, client_height, left, top, scale):
        self.client_width, self.client_height = client_width, client_height
        self.left, self.top, self.scale = left, top, scale

    def block(self, x, y):
        """The first and the last screen pixel of client pixel (x, y)'s block."""
        s = self.scale
        first = (self.left + s * x, self.top + s * y)
        return [first, (first[0] + s - 1, first[1] + s - 1)]

    def client(self, sx, sy):
        """The client pixel a screen pixel lies in (negative in the margin)."""
        return ((sx - self.left) // self.scale, (sy - self.top) // self.scale)


def expected_pixels(at, window):
    """((x, y), (r, g, b)) pairs for sample points in and around each copy,
    for a client placed as `at`, in a window covering the screen rectangle
    `window` = (left, top, width, height)."""
    points = []

    def client_pixel(x, y, colour):
        points.extend((point, colour) for point in at.block(x, y))

    # The 8-bit block, 256 x 64 at client (10, 10): index (x + y) % 256.
    for y in (0, 1, 31, 63):
        for x in (0, 1, 100, 200, 254, 255):
            client_pixel(10 + x, 10 + y, palette((x + y) % 256))
    # Only the copied rectangle changes: its neighbours keep the margin colour.
    for x, y in ((9, 10), (10, 9), (266, 10), (10, 74), (265, 74)):
        client_pixel(x, y, GRAY)
    # The bottom-up 24-bit block: picture (16, 8) onwards, 40 x 48 at client (300, 20).
    for j in (0, 1, 24, 47):
        for i in (0, 1, 20, 39):
            client_pixel(300 + i, 20 + j, (4 * (16 + i), 4 * (8 + j), 200))
    for x, y in ((299, 20), (340, 20), (300, 19), (300, 68)):
        client_pixel(x, y, GRAY)
    # The block cut off by the client's right edge, at client (width - 100, 200).
    for y in (0, 63):
        for x in (0, 50, 99):
            client_pixel(at.client_width - 100 + x, 200 + y, palette((x + y) % 256))
    # The window's corners are margin, or client pixels never copied to.
    left, top, width, height = window
    for x, y in ((left, top), (left + width - 1, top), (left, top + height - 1),
                 (left + width - 1, top + height - 1)):
        points.append(((x, y), GRAY))
    return points
