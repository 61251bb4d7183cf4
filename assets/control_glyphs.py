"""Small pictures of the control skins: the check box frame and check mark (13 x 13) and the
four arrows of combo boxes and up-down controls."""
from raster import Canvas, png

# Inner shading of the check box pictures: light grey at the top left to almost white at the
# bottom right, by anti-diagonal.
RAMP = [(222, 223, 214), (224, 224, 216), (226, 226, 218), (228, 228, 220), (231, 230, 223),
        (233, 232, 225), (235, 233, 227), (237, 235, 229), (240, 237, 232), (242, 239, 234),
        (244, 241, 236), (247, 243, 239), (247, 244, 240), (248, 245, 241), (249, 246, 243),
        (249, 247, 244), (250, 248, 246), (251, 249, 247), (252, 250, 249), (252, 251, 250),
        (253, 252, 252)]

TICK = [(9, 3), (8, 4), (9, 4), (3, 5), (7, 5), (8, 5), (9, 5), (3, 6), (4, 6), (6, 6), (7, 6), (8, 6),
        (3, 7), (4, 7), (5, 7), (6, 7), (7, 7), (4, 8), (5, 8), (6, 8), (5, 9)]


def check_box(border, scale):
    c = Canvas(13, 13, scale=scale)
    for y in range(13):
        for x in range(13):
            if x in (0, 12) or y in (0, 12):
                c.put(x, y, border)
            else:
                c.put(x, y, RAMP[x + y - 2] + (255,))
    return c


def check_frame(scale=1):
    return png(check_box((3, 3, 3, 230), scale))


def check_mark(scale=1):
    c = check_box((24, 81, 132, 255), scale)
    for x, y in TICK:
        c.put(x, y, (36, 110, 117, 255))
    return png(c)


def arrow(direction, scale=1):
    """Opaque black triangles: rows of 7, 5, 3, 1 (down) centred in 7 x 4, and their turns."""
    if direction in ("down", "up"):
        c = Canvas(7, 4, scale=scale)
        widths = [7, 5, 3, 1] if direction == "down" else [1, 3, 5, 7]
        for y, n in enumerate(widths):
            x0 = (7 - n) // 2
            for x in range(x0, x0 + n):
                c.put(x, y, (0, 0, 0, 255))
    else:
        c = Canvas(4, 7, scale=scale)
        for y, n in enumerate([1, 2, 3, 4, 3, 2, 1]):
            xs = range(4 - n, 4) if direction == "left" else range(0, n)
            for x in xs:
                c.put(x, y, (0, 0, 0, 255))
    return png(c)
