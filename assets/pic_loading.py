"""The loading cover's sign: a ring of twelve dots fading round, 64 pixels."""
import math

from raster import Canvas, png

NAME = "kLoading"


def make(scale=1):
    c = Canvas(64, 64, scale=scale)
    for i in range(12):
        a = i * math.pi / 6 - math.pi / 2
        alpha = int(40 + 215 * i / 11)
        c.ellipse(32 + 24 * math.cos(a), 32 + 24 * math.sin(a), 4.2, 4.2, (255, 255, 255, alpha))
    return png(c)
