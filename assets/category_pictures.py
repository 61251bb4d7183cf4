"""The pictures of the ten category buttons: a rounded coloured tile with a white sign.

Each draw_* function takes the canvas size and returns a Canvas; the signs are laid out on a
32 x 32 grid scaled to the picture.
"""
import math

from raster import Canvas

WHITE = (255, 255, 255, 255)
SHADE = (0, 0, 0, 60)


def tile(w, h, colour):
    c = Canvas(w, h)
    s = min(w, h) / 32.0
    c.rounded_rect(1 * s, 1.6 * s, w - 2 * s, h - 2.2 * s, 6 * s, SHADE)
    c.rounded_rect(1 * s, 1 * s, w - 2 * s, h - 2.4 * s, 6 * s, colour)
    # a lighter upper half gives the tile some depth
    light = tuple(min(255, v + 40) for v in colour[:3]) + (110,)
    c.rounded_rect(2 * s, 2 * s, w - 4 * s, (h - 4 * s) * 0.45, 5 * s, light)
    return c, s


def draw_tv(size):
    c, s = tile(size, size, (30, 136, 229, 255))
    c.line(16 * s, 10 * s, 11 * s, 5 * s, 1.4 * s, WHITE)
    c.line(16 * s, 10 * s, 21 * s, 5 * s, 1.4 * s, WHITE)
    c.rounded_rect(6 * s, 10 * s, 20 * s, 14 * s, 2.5 * s, WHITE)
    c.rounded_rect(8 * s, 12 * s, 16 * s, 10 * s, 1.5 * s, (30, 136, 229, 255))
    c.polygon([(14 * s, 14 * s), (14 * s, 20 * s), (19 * s, 17 * s)], WHITE)
    c.rounded_rect(11 * s, 25 * s, 10 * s, 1.6 * s, 0.8 * s, WHITE)
    return c


def draw_drama(size):
    c, s = tile(size, size, (142, 68, 173, 255))
    c.rounded_rect(7 * s, 6 * s, 18 * s, 21 * s, 1.5 * s, WHITE)
    for i in range(5):
        y = (7.5 + i * 4) * s
        c.rounded_rect(8 * s, y, 2.2 * s, 2.2 * s, 0.5 * s, (142, 68, 173, 255))
        c.rounded_rect(21.8 * s, y, 2.2 * s, 2.2 * s, 0.5 * s, (142, 68, 173, 255))
    c.rounded_rect(11.5 * s, 8 * s, 9 * s, 7.5 * s, 1 * s, (142, 68, 173, 255))
    c.rounded_rect(11.5 * s, 17.5 * s, 9 * s, 7.5 * s, 1 * s, (142, 68, 173, 255))
    return c


def draw_movies(size):
    c, s = tile(size, size, (229, 57, 53, 255))
    c.rounded_rect(6 * s, 13 * s, 20 * s, 13 * s, 1.5 * s, WHITE)
    c.polygon([(6 * s, 8 * s), (25 * s, 5 * s), (25.6 * s, 9 * s), (6.6 * s, 12 * s)], WHITE)
    for i in range(4):
        x = (9 + i * 4.4) * s
        c.polygon([(x, 7.6 * s), (x + 2 * s, 7.3 * s), (x + 0.6 * s, 11 * s), (x - 1.4 * s, 11.3 * s)],
                  (229, 57, 53, 255))
    c.rounded_rect(9 * s, 17 * s, 14 * s, 1.6 * s, 0.8 * s, (229, 57, 53, 255))
    c.rounded_rect(9 * s, 21 * s, 9 * s, 1.6 * s, 0.8 * s, (229, 57, 53, 255))
    return c


def draw_music(size):
    c, s = tile(size, size, (67, 160, 71, 255))
    c.ellipse(11 * s, 22 * s, 3.6 * s, 2.8 * s, WHITE)
    c.ellipse(22 * s, 20 * s, 3.6 * s, 2.8 * s, WHITE)
    c.line(14 * s, 22 * s, 14 * s, 9 * s, 1.6 * s, WHITE)
    c.line(25 * s, 20 * s, 25 * s, 7 * s, 1.6 * s, WHITE)
    c.polygon([(13.2 * s, 8.2 * s), (25.8 * s, 5.2 * s), (25.8 * s, 9.2 * s), (13.2 * s, 12.2 * s)], WHITE)
    return c


def draw_variety(size):
    c, s = tile(size, size, (251, 140, 0, 255))
    pts = []
    for i in range(10):
        r = (10 if i % 2 == 0 else 4.2) * s
        a = -math.pi / 2 + i * math.pi / 5
        pts.append((16 * s + r * math.cos(a), 16.5 * s + r * math.sin(a)))
    c.polygon(pts, WHITE)
    return c


def draw_live_show(w, h):
    c, s = tile(w, h, (236, 64, 122, 255))
    cx, cy = w / 2.0, h / 2.0
    c.rounded_rect(cx - 11 * s, cy - 6 * s, 16 * s, 12 * s, 2 * s, WHITE)
    c.polygon([(cx + 6 * s, cy - 1 * s), (cx + 11 * s, cy - 5 * s), (cx + 11 * s, cy + 5 * s),
               (cx + 6 * s, cy + 1 * s)], WHITE)
    c.ellipse(cx - 3 * s, cy, 3 * s, 3 * s, (236, 64, 122, 255))
    c.ellipse(cx - 3 * s, cy, 1.5 * s, 1.5 * s, WHITE)
    return c


def draw_locked(size):
    c, s = tile(size, size, (120, 40, 50, 255))
    c.ellipse(16 * s, 12 * s, 6 * s, 6 * s, WHITE)
    c.ellipse(16 * s, 12 * s, 4 * s, 4 * s, (120, 40, 50, 255))
    c.rounded_rect(8 * s, 13 * s, 16 * s, 13 * s, 2 * s, WHITE)
    c.ellipse(16 * s, 18.5 * s, 1.8 * s, 1.8 * s, (120, 40, 50, 255))
    c.line(16 * s, 19 * s, 16 * s, 23 * s, 1.4 * s, (120, 40, 50, 255))
    return c


def draw_cinema(size):
    c, s = tile(size, size, (55, 71, 79, 255))
    c.polygon([(5 * s, 6 * s), (27 * s, 6 * s), (25 * s, 18 * s), (7 * s, 18 * s)], WHITE)
    for i in range(4):
        x = (8 + i * 4.5) * s
        c.ellipse(x, 22 * s, 1.8 * s, 1.8 * s, WHITE)
        c.ellipse(x, 26 * s, 1.8 * s, 1.8 * s, WHITE)
    return c


def draw_hide_window(size):
    c, s = tile(size, size, (0, 137, 123, 255))
    c.rounded_rect(6 * s, 8 * s, 20 * s, 16 * s, 2 * s, WHITE)
    c.rounded_rect(8 * s, 12 * s, 16 * s, 10 * s, 1 * s, (0, 137, 123, 255))
    c.rounded_rect(10 * s, 19 * s, 12 * s, 2 * s, 1 * s, WHITE)
    return c


def draw_settings(size):
    c, s = tile(size, size, (96, 125, 139, 255))
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = i * 2 * math.pi / (teeth * 4)
        r = (10.5 if (i % 4) in (0, 1) else 8) * s
        pts.append((16 * s + r * math.cos(a), 16 * s + r * math.sin(a)))
    c.polygon(pts, WHITE)
    c.ellipse(16 * s, 16 * s, 4 * s, 4 * s, (96, 125, 139, 255))
    return c
