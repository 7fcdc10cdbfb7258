"""What the smoke program (SdlSmoke.cpp) draws and plays, computed again here
so the tests can tell whether it reached the screen and the sound file."""

GRAY = (128, 128, 128)
BYTES_PER_SECOND = 11025  # 8-bit mono at 11025 samples per second
LONG_SOUND_BYTES = BYTES_PER_SECOND * 5


def palette(index):
    return (index, 255 - index, (index * 7) & 255)


def short_sound():
    return bytes(0x10 + i % 0x60 for i in range(2205))


def expected_pixels(width, height, ox, oy):
    """((x, y), (r, g, b)) pairs for sample points in and around each copy."""
    points = []
    # The 8-bit block, 256 x 64 at stage (10, 10): index (x + y) % 256.
    for y in (0, 1, 31, 63):
        for x in (0, 1, 100, 200, 254, 255):
            points.append(((ox + 10 + x, oy + 10 + y), palette((x + y) % 256)))
    # Only the copied rectangle changes: its neighbours keep the margin colour.
    for x, y in ((9, 10), (10, 9), (266, 10), (10, 74), (265, 74)):
        points.append(((ox + x, oy + y), GRAY))
    # The bottom-up 24-bit block: picture (16, 8) onwards, 40 x 48 at stage (300, 20).
    for j in (0, 1, 24, 47):
        for i in (0, 1, 20, 39):
            points.append(((ox + 300 + i, oy + 20 + j), (4 * (16 + i), 4 * (8 + j), 200)))
    for x, y in ((299, 20), (340, 20), (300, 19), (300, 68)):
        points.append(((ox + x, oy + y), GRAY))
    # The block cut off by the right edge of the window, at window (width - 100, 200).
    for y in (0, 63):
        for x in (0, 50, 99):
            points.append(((width - 100 + x, 200 + y), palette((x + y) % 256)))
    # The window's corners are margin.
    for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
        points.append(((x, y), GRAY))
    return points
