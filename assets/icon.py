"""The application icon: a rounded TV set with two antennae and a play mark on its screen."""
from raster import Canvas


def draw(size):
    c = Canvas(size, size)
    s = size / 32.0
    c.line(16 * s, 9 * s, 10 * s, 2.5 * s, 1.6 * s, (60, 60, 70, 255))
    c.line(16 * s, 9 * s, 22 * s, 2.5 * s, 1.6 * s, (60, 60, 70, 255))
    c.rounded_rect(2 * s, 8.5 * s, 28 * s, 20 * s, 4 * s, (34, 150, 200, 255))
    c.rounded_rect(4.5 * s, 11 * s, 23 * s, 15 * s, 2.5 * s, (245, 250, 255, 255))
    c.polygon([(13 * s, 14 * s), (13 * s, 23 * s), (21 * s, 18.5 * s)], (235, 90, 40, 255))
    c.rounded_rect(8 * s, 28.5 * s, 16 * s, 2.2 * s, 1 * s, (60, 60, 70, 255))
    return c
