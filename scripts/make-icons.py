#!/usr/bin/env python3
"""Draws the client's icon set: app/resources/icons/<name>.png.

Each icon is a 48 x 48 alpha mask (black, anti-aliased) drawn on a 24-unit
grid; the client tints it with the colour of the place that shows it. Only the
standard library is needed, so the set can be drawn again anywhere:

    python3 scripts/make-icons.py
"""
import math
import os
import struct
import zlib

SIZE = 48
SCALE = SIZE / 24.0
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources", "icons")


# ---- signed distances (negative inside), in grid units -----------------------

def seg(ax, ay, bx, by, w):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy or 1e-9)))
        return math.hypot(px - vx * t, py - vy * t) - w / 2
    return d


def line(points, w):
    parts = [seg(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def arc_points(cx, cy, r, a0, a1, steps=24):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
            t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy or 1e-9)))
            best = min(best, math.hypot(px - vx * t, py - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -best if inside else best
    return d


def box(x0, y0, x1, y1, r=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def outline(shape, w):
    return lambda x, y: abs(shape(x, y)) - w / 2


# ---- icons: (operation, shape) pairs, "+" adds ink, "-" takes it away --------

def chevron(points, w=2.4):
    return [("+", line(points, w))]


def document():
    return [("+", line([(14, 3), (6, 3), (6, 21), (18, 21), (18, 7), (14, 3), (14, 7), (18, 7)], 1.8))]


def exclamation(cx, top, bottom, dot):
    return [("-", seg(cx, top, cx, bottom, 2.4)), ("-", circle(cx, dot, 1.4))]


bell = [(6, 17.5), (7.5, 15.5)] + arc_points(12, 10.5, 4.5, 180, 360) + [(16.5, 15.5), (18, 17.5)]
gear_teeth = [("+", seg(12 + 6 * math.cos(a), 12 + 6 * math.sin(a), 12 + 9.5 * math.cos(a),
                         12 + 9.5 * math.sin(a), 3.6)) for a in [math.pi * k / 4 for k in range(8)]]

ICONS = {
    "back": chevron([(15, 5), (8, 12), (15, 19)]),
    "forward": chevron([(9, 5), (16, 12), (9, 19)]),
    "expand": chevron([(6, 9), (12, 15), (18, 9)]),
    "plus": [("+", seg(12, 5, 12, 19, 2.4)), ("+", seg(5, 12, 19, 12, 2.4))],
    "close": [("+", seg(6, 6, 18, 18, 2.4)), ("+", seg(18, 6, 6, 18, 2.4))],
    "check": chevron([(5, 12.5), (10, 17.5), (19.5, 7)], 2.6),
    "error": [("+", circle(12, 12, 10))] + exclamation(12, 6.5, 13, 17),
    "warning": [("+", polygon([(12, 2.5), (22.5, 20.5), (1.5, 20.5)]))] + exclamation(12, 8.5, 14, 17.5),
    "dot": [("+", circle(12, 12, 7))],
    "bell-off": [("+", polygon(bell)), ("+", circle(12, 19, 2.2)), ("+", seg(12, 4.5, 12, 6, 2)),
                 ("-", seg(3.5, 1.5, 21.5, 19.5, 4)), ("+", seg(4, 4, 20, 20, 2))],
    "clear-all": [("+", seg(5, 7, 17, 7, 2)), ("+", seg(7, 12, 19, 12, 2)), ("+", seg(9, 17, 21, 17, 2))],
    "pin-top": [("+", seg(5, 4.5, 19, 4.5, 2)), ("+", seg(12, 20, 12, 9.5, 2)),
                ("+", line([(7, 13.5), (12, 8.5), (17, 13.5)], 2))],
    "pin-bottom": [("+", seg(5, 19.5, 19, 19.5, 2)), ("+", seg(12, 4, 12, 14.5, 2)),
                   ("+", line([(7, 10.5), (12, 15.5), (17, 10.5)], 2))],
    "delete": [("+", seg(4, 6.5, 20, 6.5, 2)), ("+", line([(9.5, 6.5), (9.5, 3.5), (14.5, 3.5), (14.5, 6.5)], 1.8)),
               ("+", line([(6.5, 6.5), (7.5, 20.5), (16.5, 20.5), (17.5, 6.5)], 2)),
               ("+", seg(10.3, 10, 10.3, 17, 1.6)), ("+", seg(13.7, 10, 13.7, 17, 1.6))],
    "play": [("+", polygon([(7.5, 4.5), (19.5, 12), (7.5, 19.5)]))],
    "pause": [("+", box(6.5, 5, 10.5, 19, 1)), ("+", box(13.5, 5, 17.5, 19, 1))],
    "stop": [("+", box(6, 6, 18, 18, 1.5))],
    "smile": [("+", ring(12, 12, 9, 2)), ("+", circle(9, 10, 1.4)), ("+", circle(15, 10, 1.4)),
              ("+", line(arc_points(12, 12, 5, 25, 155), 2))],
    "reply": [("+", line([(19, 19.5)] + arc_points(14, 15, 5, 0, -90) + [(6, 10)], 2.2)),
              ("+", line([(10, 5.5), (5.5, 10), (10, 14.5)], 2.2))],
    "share": [("+", line([(5, 19.5)] + arc_points(10, 15, 5, 180, 270) + [(18, 10)], 2.2)),
              ("+", line([(14, 5.5), (18.5, 10), (14, 14.5)], 2.2))],
    "more": [("+", circle(5.5, 12, 2)), ("+", circle(12, 12, 2)), ("+", circle(18.5, 12, 2))],
    "settings": [("+", circle(12, 12, 7.5))] + gear_teeth + [("-", circle(12, 12, 3))],
    "grid": [("+", box(4, 4, 11, 11, 1.2)), ("+", box(13, 4, 20, 11, 1.2)), ("+", box(4, 13, 11, 20, 1.2)),
             ("+", box(13, 13, 20, 20, 1.2))],
    "list": [("+", circle(5, 6.5, 1.5)), ("+", circle(5, 12, 1.5)), ("+", circle(5, 17.5, 1.5)),
             ("+", seg(9, 6.5, 20, 6.5, 2)), ("+", seg(9, 12, 20, 12, 2)), ("+", seg(9, 17.5, 20, 17.5, 2))],
    "checkbox-off": [("+", outline(box(4, 4, 20, 20, 2.5), 2))],
    "checkbox-on": [("+", box(3, 3, 21, 21, 3.5)), ("-", line([(7.5, 12.5), (10.5, 15.5), (16.5, 8.5)], 2.6))],
    "sort": [("+", seg(8, 5, 8, 19, 2)), ("+", line([(4.5, 15.5), (8, 19), (11.5, 15.5)], 2)),
             ("+", seg(16, 19, 16, 5, 2)), ("+", line([(12.5, 8.5), (16, 5), (19.5, 8.5)], 2))],
    "folder": [("+", polygon([(2.5, 5), (9.5, 5), (11.5, 7.5), (21.5, 7.5), (21.5, 19.5), (2.5, 19.5)]))],
    "file": document(),
    "text": document() + [("+", seg(9, 12, 15, 12, 1.6)), ("+", seg(9, 15, 15, 15, 1.6)),
                          ("+", seg(9, 18, 13, 18, 1.6))],
    "archive": [("+", outline(box(4.5, 8.5, 19.5, 20.5, 1), 2)), ("+", outline(box(3, 3.5, 21, 8.5, 1), 2)),
                ("+", seg(10, 12.5, 14, 12.5, 2))],
    "picture": [("+", outline(box(3, 4.5, 21, 19.5, 2), 2)), ("+", circle(15.5, 9.5, 1.8)),
                ("+", polygon([(5, 18), (10, 11.5), (14, 16), (16, 14), (19, 18)]))],
}


def coverage(ops, x, y):
    alpha = 0.0
    for op, shape in ops:
        # Half a pixel either side of the edge blends.
        a = max(0.0, min(1.0, 0.5 - shape(x, y) * SCALE))
        alpha = max(alpha, a) if op == "+" else alpha * (1 - a)
    return alpha


def png(alphas):
    rows = b"".join(b"\0" + bytes(v for a in row for v in (0, 0, 0, round(a * 255))) for row in alphas)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, ops in ICONS.items():
        alphas = [[coverage(ops, (i + 0.5) / SCALE, (j + 0.5) / SCALE) for i in range(SIZE)] for j in range(SIZE)]
        with open(os.path.join(OUT, name + ".png"), "wb") as out:
            out.write(png(alphas))


if __name__ == "__main__":
    main()
