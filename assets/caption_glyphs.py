"""The caption buttons' glyphs: white shapes with a soft dark shadow on a transparent ground."""
from raster import Canvas, png

WHITE = (255, 255, 255, 255)


def _frame(c, x, y, w, h, top, rgba):
    """A window frame: outline 1 pixel wide with a thicker title bar."""
    c.rounded_rect(x, y, w, top, 0.5, rgba)
    c.rounded_rect(x, y, 1.2, h, 0.3, rgba)
    c.rounded_rect(x + w - 1.2, y, 1.2, h, 0.3, rgba)
    c.rounded_rect(x, y + h - 1.2, w, 1.2, 0.3, rgba)


def _minimise(c, dx, dy, rgba):
    c.rounded_rect(8 + dx, 11 + dy, 10, 2.2, 0.8, rgba)


def _maximise(c, dx, dy, rgba):
    _frame(c, 8 + dx, 4 + dy, 10, 9, 2.4, rgba)


def _restore(c, dx, dy, rgba):
    # The back frame's top and right edges, then the front frame whole.
    c.rounded_rect(10.5 + dx, 3 + dy, 8, 2, 0.5, rgba)
    c.rounded_rect(17.3 + dx, 3 + dy, 1.2, 7, 0.3, rgba)
    _frame(c, 7.5 + dx, 6 + dy, 8, 7.5, 2, rgba)


def _close(c, dx, dy, rgba):
    c.line(14.5 + dx, 4.5 + dy, 23.5 + dx, 13.5 + dy, 2.2, rgba)
    c.line(23.5 + dx, 4.5 + dy, 14.5 + dx, 13.5 + dy, 2.2, rgba)


def _help(c, dx, dy, rgba):
    # A speech bubble with a tail, and a dot in it.
    c.rounded_rect(6.5 + dx, 3 + dy, 13, 9, 3, rgba)
    c.polygon([(9 + dx, 11 + dy), (9 + dx, 15 + dy), (13 + dx, 11 + dy)], rgba)
    if rgba == WHITE:
        c.ellipse(13 + dx, 7.5 + dy, 1.4, 1.4, (80, 80, 80, 255))


def _menu(c, dx, dy, rgba):
    # A small list window: frame, three lines, and a down arrow beside it.
    _frame(c, 5 + dx, 3.5 + dy, 11, 11, 2, rgba)
    for i in range(3):
        c.rounded_rect(7 + dx, 7 + i * 2.3 + dy, 7, 1, 0.3, rgba)
    c.polygon([(17.5 + dx, 8 + dy), (22.5 + dx, 8 + dy), (20 + dx, 11.5 + dy)], rgba)


GLYPHS = {"minimise": _minimise, "maximise": _maximise, "restore": _restore, "close": _close,
          "help": _help, "menu": _menu}


def make(kind, scale=1):
    w = 38 if kind == "close" else 26
    c = Canvas(w, 18, scale=scale)
    draw = GLYPHS[kind]
    # The soft shadow: the glyph laid down and right a little, several times at low alpha.
    for dx, dy, a in ((1, 1, 70), (1.5, 1.5, 35), (0.5, 1, 35)):
        draw(c, dx, dy, (0, 0, 0, a))
    draw(c, 0, 0, WHITE)
    return png(c)
