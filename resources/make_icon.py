#!/usr/bin/env python3
"""Draws the programs' icons (16 and 32 pixels, 32-bit colour) into .ico files.

    make_icon.py client|server OUT.ico
"""
import math
import struct
import sys


def draw(size, kind):
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    ring = (32, 72, 160) if kind == "client" else (24, 120, 64)
    face = (235, 242, 255) if kind == "client" else (232, 248, 236)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d <= r:
                edge = max(1.0, size / 10.0)
                col = ring if d > r - edge else face
                a = 255 if d <= r - 0.5 else 160
                px[y][x] = col + (a,)
    if kind == "client":
        # A gauge: tick marks round the top and a needle pointing up-right.
        for i in range(7):
            ang = math.pi * (1.0 - i / 6.0)
            for t in (0.62, 0.72):
                x = int(round(c + math.cos(ang) * r * t))
                y = int(round(c - math.sin(ang) * r * t))
                px[y][x] = (60, 60, 60, 255)
        ang = math.radians(50)
        steps = size * 2
        for s in range(steps):
            t = s / steps * r * 0.8
            x = int(round(c + math.cos(ang) * t))
            y = int(round(c - math.sin(ang) * t))
            px[y][x] = (200, 30, 30, 255)
            if size >= 32 and x + 1 < size:
                px[y][x + 1] = (200, 30, 30, 255)
        hub = max(1, size // 12)
        for y in range(size):
            for x in range(size):
                if math.hypot(x - c, y - c) <= hub:
                    px[y][x] = (40, 40, 40, 255)
    else:
        # A server: three stacked drive bays with green lamps.
        bw = int(size * 0.5)
        bh = max(2, size // 8)
        x0 = int(c - bw / 2 + 0.5)
        for k in range(3):
            y0 = int(size * 0.25) + k * (bh + max(1, size // 16))
            for y in range(y0, y0 + bh):
                for x in range(x0, x0 + bw):
                    px[y][x] = (70, 70, 80, 255)
            lx = x0 + bw - max(1, size // 10) - 1
            px[y0 + bh // 2][lx] = (60, 230, 90, 255)
    return px


def dib(px):
    size = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        rows.append(b"".join(struct.pack("BBBB", b, g, r, a) for (r, g, b, a) in px[y]))
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    return header + b"".join(rows) + mask


def write_ico(out, sizes, images):
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


def main():
    kind, out = sys.argv[1], sys.argv[2]
    sizes = (16, 32)
    write_ico(out, sizes, [dib(draw(s, kind)) for s in sizes])


if __name__ == "__main__":
    main()
