#!/usr/bin/env python3
"""Draws the toolbar pictures of the browser as PNG files (stdlib only).

Each button has a high picture (normal), a low one (pressed: darker, one
pixel down and right) and for some a disabled one (grey). The three
background tiles are vertical gradients. Run from any folder; the files are
written beside this script.
"""
import math
import os
import struct
import zlib

W, H = 32, 31
HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # supersampling per axis


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def inside_polygon(x, y, poly):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def render(shapes, colour, dx=0, dy=0):
    """shapes: functions (x, y) -> bool in picture coordinates."""
    rows = []
    for py in range(H):
        row = []
        for px in range(W):
            count = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS - dx
                    y = py + (sy + 0.5) / SS - dy
                    if any(s(x, y) for s in shapes):
                        count += 1
            a = int(255 * count / (SS * SS))
            row.append((colour[0], colour[1], colour[2], a))
        rows.append(row)
    return rows


def poly(points):
    return lambda x, y: inside_polygon(x, y, points)


def ring(cx, cy, r_out, r_in, a0, a1):
    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r_in <= d <= r_out):
            return False
        a = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        return a0 <= a <= a1 if a0 <= a1 else (a >= a0 or a <= a1)
    return f


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


GLYPHS = {
    "Back": [poly([(5, 15.5), (15, 6), (15, 11), (27, 11), (27, 20), (15, 20), (15, 25)])],
    "Next": [poly([(27, 15.5), (17, 6), (17, 11), (5, 11), (5, 20), (17, 20), (17, 25)])],
    "Stop": [poly([(11, 4), (21, 4), (28, 11), (28, 20), (21, 27), (11, 27), (4, 20), (4, 11)])],
    "Reload": [ring(16, 15.5, 11, 7, 60, 360), poly([(22, 1), (29, 9), (19, 10)])],
    "Home": [poly([(16, 4), (28, 15), (24, 15), (24, 27), (8, 27), (8, 15), (4, 15)])],
    "Save": [poly([(5, 4), (24, 4), (27, 7), (27, 27), (5, 27)])],
}
# Details cut out of the glyphs (drawn in white on top).
DETAILS = {
    "Stop": [rect(9, 14, 23, 17)],
    "Home": [rect(14, 19, 18, 27)],
    "Save": [rect(9, 4, 21, 11), rect(9, 17, 23, 27)],
}
COLOURS = {
    "Back": (40, 110, 40), "Next": (40, 110, 40), "Stop": (190, 30, 30),
    "Reload": (40, 80, 170), "Home": (150, 90, 30), "Save": (60, 60, 120),
}


def compose(base, detail):
    out = []
    for row_b, row_d in zip(base, detail):
        row = []
        for (r, g, b, a), (_, _, _, da) in zip(row_b, row_d):
            k = da / 255.0 if a else 0
            row.append((int(r + (255 - r) * k), int(g + (255 - g) * k), int(b + (255 - b) * k), a))
        out.append(row)
    return out


def button(name, colour, dx=0, dy=0):
    base = render(GLYPHS[name], colour, dx, dy)
    if name in DETAILS:
        base = compose(base, render(DETAILS[name], (255, 255, 255), dx, dy))
    return base


def darker(c, k=0.6):
    return tuple(int(v * k) for v in c)


def tile(width, top, bottom):
    rows = []
    for y in range(33):
        t = y / 32.0
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        rows.append([(c[0], c[1], c[2], 255)] * width)
    return rows


def main():
    for name, colour in COLOURS.items():
        png(os.path.join(HERE, name + "High.png"), W, H, button(name, colour))
        png(os.path.join(HERE, name + "Low.png"), W, H, button(name, darker(colour), 1, 1))
    for name in ("Stop", "Reload", "Save"):
        png(os.path.join(HERE, name + "Disabled.png"), W, H, button(name, (160, 160, 160)))
    first = tile(20, (236, 236, 240), (196, 198, 208))
    second = tile(20, (222, 226, 236), (186, 192, 210))
    png(os.path.join(HERE, "BackGround1.png"), 20, 33, first)
    # The joint fades each row of the first tile into the same row of the
    # second, so neither edge shows a seam.
    joint = []
    for y in range(33):
        (r1, g1, b1, _), (r2, g2, b2, _) = first[y][0], second[y][0]
        joint.append([(int(r1 + (r2 - r1) * x / 9.0), int(g1 + (g2 - g1) * x / 9.0),
                       int(b1 + (b2 - b1) * x / 9.0), 255) for x in range(10)])
    png(os.path.join(HERE, "BackGround1_2.png"), 10, 33, joint)
    png(os.path.join(HERE, "BackGround2.png"), 20, 33, second)


if __name__ == "__main__":
    main()
