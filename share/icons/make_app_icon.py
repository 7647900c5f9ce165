#!/usr/bin/env python3
"""Draws the application icon (stdlib only): the toolbar's Next arrow in
white on a blue rounded square. Writes the scalable SVG and the PNGs of the
hicolor theme sizes under hicolor/ beside this script, from one description
of the shapes, so every size shows the same picture. The files it writes
are committed; building needs no Python.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)
GRID = 32.0  # the shapes are given on a 32 x 32 grid

TILE = (1.0, 1.0, 31.0, 31.0, 6.0)  # left, top, right, bottom, corner radius
TOP = (74, 144, 226)
BOTTOM = (22, 78, 160)
# The Next arrow of the toolbar pictures, centred on the tile.
ARROW = [(26.5, 16.0), (17.0, 6.5), (17.0, 11.5), (5.5, 11.5), (5.5, 20.5), (17.0, 20.5), (17.0, 25.5)]
WHITE = (255, 255, 255)


def png(path, size, pixels):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def in_tile(x, y):
    left, top, right, bottom, r = TILE
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + r), right - r)
    cy = min(max(y, top + r), bottom - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_arrow(x, y):
    hit = False
    j = len(ARROW) - 1
    for i in range(len(ARROW)):
        xi, yi = ARROW[i]
        xj, yj = ARROW[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def tile_colour(y):
    t = min(max((y - TILE[1]) / (TILE[3] - TILE[1]), 0.0), 1.0)
    return tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))


def render(size):
    ss = 4 if size >= 64 else 8
    scale = GRID / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(ss):
                for sx in range(ss):
                    x = (px + (sx + 0.5) / ss) * scale
                    y = (py + (sy + 0.5) / ss) * scale
                    if not in_tile(x, y):
                        continue
                    c = WHITE if in_arrow(x, y) else tile_colour(y)
                    r += c[0]
                    g += c[1]
                    b += c[2]
                    a += 1
            n = ss * ss
            if a:
                row.append((int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5), int(255 * a / n + 0.5)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def svg():
    left, top, right, bottom, r = TILE
    hexc = lambda c: "#%02x%02x%02x" % c
    points = " ".join("%g,%g" % p for p in ARROW)
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">\n'
        '  <defs>\n'
        '    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">\n'
        '      <stop offset="0" stop-color="%s"/>\n'
        '      <stop offset="1" stop-color="%s"/>\n'
        '    </linearGradient>\n'
        '  </defs>\n'
        '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#tile)"/>\n'
        '  <polygon points="%s" fill="#ffffff"/>\n'
        '</svg>\n'
    ) % (hexc(TOP), hexc(BOTTOM), left, top, right - left, bottom - top, r, points)


def main():
    scalable = os.path.join(HERE, "hicolor", "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, "velnor.svg"), "w") as f:
        f.write(svg())
    for size in SIZES:
        folder = os.path.join(HERE, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        png(os.path.join(folder, "velnor.png"), size, render(size))


if __name__ == "__main__":
    main()
