#!/usr/bin/env python3
"""Draws the server's help icon, a question mark on a blue disc (16 and 24
pixels), or with "info" the new-version window's information icon, an "i" on
a blue disc (32 pixels).

    make_help_icon.py OUT.ico [info]
"""
import math
import sys

from make_icon import dib, write_ico

# A question mark on a 7 x 10 grid.
GLYPH = [
    ".#####.",
    "##...##",
    ".....##",
    "....##.",
    "...##..",
    "...##..",
    "...##..",
    ".......",
    "...##..",
    "...##..",
]
INFO_GLYPH = [
    "...##..",
    "...##..",
    ".......",
    "..###..",
    "...##..",
    "...##..",
    "...##..",
    "...##..",
    "...##..",
    "..####.",
]


def draw(size, glyph=GLYPH):
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    for y in range(size):
        for x in range(size):
            if math.hypot(x - c, y - c) <= r:
                px[y][x] = (40, 96, 200, 255)
    gh = len(glyph)
    gw = len(glyph[0])
    scale = size * 0.6 / gh
    for y in range(size):
        for x in range(size):
            gx = int((x - (size - gw * scale) / 2) / scale)
            gy = int((y - (size - gh * scale) / 2) / scale)
            if 0 <= gx < gw and 0 <= gy < gh and glyph[gy][gx] == "#":
                px[y][x] = (255, 255, 255, 255)
    return px


def main():
    if sys.argv[2:] == ["info"]:
        sizes, glyph = (32,), INFO_GLYPH
    else:
        sizes, glyph = (16, 24), GLYPH
    write_ico(sys.argv[1], sizes, [dib(draw(s, glyph)) for s in sizes])


if __name__ == "__main__":
    main()
