"""A tiny RGBA raster with supersampled shapes, and PNG / ICO writers.

The client's built-in pictures are drawn here, from code, so that every picture is our own.
"""
import struct
import zlib


class Canvas:
    """A picture of w x h design pixels drawn at scale (1 or 2) pixels per design pixel: every
    coordinate, width and radius given to the drawing methods is in design pixels."""

    def __init__(self, w, h, fill=(0, 0, 0, 0), scale=1):
        self.scale = scale
        self.w, self.h = w * scale, h * scale
        self.px = [list(fill) for _ in range(self.w * self.h)]

    def put(self, x, y, rgba):
        """Sets the design pixel (x, y): a square of scale x scale pixels."""
        k = self.scale
        for py in range(y * k, (y + 1) * k):
            for px in range(x * k, (x + 1) * k):
                self.px[py * self.w + px] = list(rgba)

    def blend(self, x, y, rgba, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = rgba
        a = a / 255.0 * min(cover, 1.0)
        d = self.px[y * self.w + x]
        da = d[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            self.px[y * self.w + x] = [0, 0, 0, 0]
            return
        for i, c in enumerate((r, g, b)):
            d[i] = int(round((c * a + d[i] * da * (1 - a)) / oa))
        d[3] = int(round(oa * 255))

    def shape(self, inside, rgba, box=None, ss=4):
        """Fills the pixels for which inside(x, y) holds, x and y in design pixels, anti-aliased.
        box, in design pixels, bounds the shape."""
        k = self.scale
        x0, y0, x1, y1 = (v * k for v in box) if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(x1) + 1), min(self.h, int(y1) + 1)
        step = 1.0 / ss
        for y in range(y0, y1):
            for x in range(x0, x1):
                n = 0
                for sy in range(ss):
                    for sx in range(ss):
                        if inside((x + (sx + 0.5) * step) / k, (y + (sy + 0.5) * step) / k):
                            n += 1
                if n:
                    self.blend(x, y, rgba, n / (ss * ss))

    def rounded_rect(self, x, y, w, h, r, rgba):
        def inside(px, py):
            if px < x or py < y or px > x + w or py > y + h:
                return False
            cx = min(max(px, x + r), x + w - r)
            cy = min(max(py, y + r), y + h - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.shape(inside, rgba, (x - 1, y - 1, x + w + 1, y + h + 1))

    def ellipse(self, cx, cy, rx, ry, rgba):
        self.shape(lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.0, rgba,
                   (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1))

    def line(self, xa, ya, xb, yb, width, rgba):
        dx, dy = xb - xa, yb - ya
        ll = dx * dx + dy * dy or 1e-9

        def inside(px, py):
            t = max(0.0, min(1.0, ((px - xa) * dx + (py - ya) * dy) / ll))
            qx, qy = xa + t * dx - px, ya + t * dy - py
            return qx * qx + qy * qy <= (width / 2.0) ** 2
        pad = width
        self.shape(inside, rgba, (min(xa, xb) - pad, min(ya, yb) - pad, max(xa, xb) + pad, max(ya, yb) + pad))

    def polygon(self, pts, rgba):
        def inside(px, py):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.shape(inside, rgba, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def rows(self):
        for y in range(self.h):
            yield bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)


def png(canvas):
    raw = b"".join(b"\0" + row for row in canvas.rows())

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(canvases):
    """An .ico file with one 32-bit DIB image per canvas (bottom-up rows, BGRA, empty AND mask)."""
    images = []
    for c in canvases:
        xor = b""
        for y in range(c.h - 1, -1, -1):
            for p in c.px[y * c.w:(y + 1) * c.w]:
                xor += bytes((p[2], p[1], p[0], p[3]))
        mask_row = ((c.w + 31) // 32) * 4
        andmask = b"\0" * (mask_row * c.h)
        hdr = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
        images.append((c, hdr + xor + andmask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in images:
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(d for _, d in images)


# The 16 colours of the standard VGA palette, for 4-bit icon images.
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
         (0, 255, 255), (255, 255, 255)]
# A 6 x 6 x 6 colour cube and 40 greys, for 8-bit icon images.
CUBE256 = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)] + \
          [(v * 255 // 41, v * 255 // 41, v * 255 // 41) for v in range(1, 41)]


def _nearest(palette, rgb):
    return min(range(len(palette)), key=lambda i: sum((palette[i][k] - rgb[k]) ** 2 for k in range(3)))


def ico_image(c, bits):
    """One icon image (BITMAPINFOHEADER, palette, XOR rows, AND mask) of 4, 8 or 32 bits per pixel.
    Paletted images are opaque where the canvas is at least half opaque; the AND mask hides the rest."""
    mask_row = ((c.w + 31) // 32) * 4
    andmask = b""
    for y in range(c.h - 1, -1, -1):
        row = bytearray(mask_row)
        for x in range(c.w):
            if c.px[y * c.w + x][3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        andmask += bytes(row)
    if bits == 32:
        xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for y in range(c.h - 1, -1, -1)
                       for p in c.px[y * c.w:(y + 1) * c.w])
        palette = b""
    else:
        colours = VGA16 if bits == 4 else CUBE256
        cache = {}
        xor = b""
        row_bytes = ((c.w * bits + 31) // 32) * 4
        for y in range(c.h - 1, -1, -1):
            row = bytearray(row_bytes)
            for x in range(c.w):
                p = c.px[y * c.w + x]
                key = (p[0], p[1], p[2])
                if key not in cache:
                    cache[key] = _nearest(colours, key)
                i = cache[key] if p[3] >= 128 else 0
                if bits == 4:
                    row[x // 2] |= i << (4 if x % 2 == 0 else 0)
                else:
                    row[x] = i
            xor += bytes(row)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        palette += b"\0" * ((1 << bits) * 4 - len(palette))
    hdr = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, bits, 0, len(xor) + len(andmask), 0, 0,
                      0 if bits == 32 else 1 << bits, 0)
    return hdr + palette + xor + andmask


def ico_depths(images):
    """An .ico file from (canvas, bits) pairs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    datas = [(c, bits, ico_image(c, bits)) for c, bits in images]
    for c, bits, data in datas:
        count = 16 if bits == 4 else 0
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, count, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(d for _, _, d in datas)
