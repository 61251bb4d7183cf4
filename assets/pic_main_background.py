"""The main window's background picture, 1021 x 602: a deep teal evening sky with soft light
bands and a glow near the top left. Drawn row by row (a per-row gradient times a per-column
shade table), so it renders in well under a few seconds."""
import math

from raster import png

NAME = "kMainBackground"
W, H = 1021, 602


class _Rows:
    def __init__(self, w, h, rows):
        self.w, self.h, self._rows = w, h, rows

    def rows(self):
        return iter(self._rows)


def _mix(a, b, t):
    return a + (b - a) * t


def make():
    top, bottom = (28, 96, 118), (12, 38, 52)
    # Per-column shade: brighter to the left, a gentle wave across.
    shade = [0.82 + 0.22 * (1 - x / W) + 0.04 * math.sin(x / 37.0) for x in range(W)]
    rows = []
    for y in range(H):
        t = y / (H - 1)
        band = 0.06 * math.sin(t * math.pi * 3.0) + 0.10 * math.exp(-((t - 0.18) / 0.08) ** 2)
        base = [_mix(top[i], bottom[i], t) * (1 + band) for i in range(3)]
        glow_y = math.exp(-((y - 60) / 140.0) ** 2)
        row = bytearray(W * 4)
        for x in range(W):
            s = shade[x]
            g = glow_y * math.exp(-((x - 180) / 260.0) ** 2) * 60 if glow_y > 0.01 else 0
            i = x * 4
            row[i] = min(255, int(base[0] * s + g * 0.6))
            row[i + 1] = min(255, int(base[1] * s + g))
            row[i + 2] = min(255, int(base[2] * s + g * 0.9))
            row[i + 3] = 255
        rows.append(bytes(row))
    return png(_Rows(W, H, rows))
