"""Image button bar picture: the arrow of a split button's drop-down area, 7 x 5."""
from raster import Canvas, png

NAME = "kSplitArrow"


def make(scale=1):
    # A dark triangle of rows 7, 5, 3 and 1 under an empty top row, so that the arrow sits on
    # the button's middle line when the picture is centred on it.
    c = Canvas(7, 5, scale=scale)
    for y, n in enumerate([7, 5, 3, 1], start=1):
        x0 = (7 - n) // 2
        for x in range(x0, x0 + n):
            c.put(x, y, (40, 40, 40, 255))
    return png(c)
