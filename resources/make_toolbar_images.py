#!/usr/bin/env python3
"""Draws the main window's toolbar pictures as 16 x 16 pixel art.

    make_toolbar_images.py OUTDIR

Writes open.bmp and save.bmp (bitmaps whose corner colour is the
transparent one) and print.ico, config.ico, network.ico, typical.ico and
help.ico (32-bit icons).
"""
import os
import struct
import sys

from make_icon import dib

PALETTE = {
    ".": None,
    "k": (40, 40, 40), "w": (255, 255, 255), "g": (160, 160, 160), "d": (100, 100, 100),
    "y": (240, 200, 60), "o": (200, 140, 30), "b": (40, 90, 200), "l": (130, 170, 240),
    "r": (200, 40, 40), "n": (30, 140, 70), "c": (90, 200, 220),
}

PICTURES = {
    "open": [
        "................",
        "................",
        "..kkkk..........",
        ".kyyyyk.........",
        ".kyyyyykkkkkkk..",
        ".kyyyyyyyyyyyk..",
        ".kyykkkkkkkkkkkk",
        ".kyykooooooooook",
        ".kykoooooooooook",
        ".kykooooooooook.",
        ".kkoooooooooook.",
        ".kkooooooooook..",
        ".kkkkkkkkkkkkk..",
        "................",
        "................",
        "................",
    ],
    "save": [
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbwwwwwwwwbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbbbbbbbbbbbk.",
        ".kbbggggggggbbk.",
        ".kbbggkkggggbbk.",
        ".kbbggkkggggbbk.",
        ".kbbggkkggggbbk.",
        ".kbbggggggggbbk.",
        ".kkkkkkkkkkkkkk.",
        "................",
        "................",
    ],
    "print": [
        "................",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwkkkkwk....",
        "....kwwwwwwk....",
        ".kkkkkkkkkkkkkk.",
        "kggggggggggggggk",
        "kggggggggggggnnk",
        "kggggggggggggggk",
        "kddddddddddddddk",
        "kddkkkkkkkkkkddk",
        ".kkkwwwwwwwwkkk.",
        "....kwkkkkwk....",
        "....kwwwwwwk....",
        "....kkkkkkkk....",
        "................",
    ],
    "config": [
        "................",
        ".......kk.......",
        "...kk.kggk.kk...",
        "..kggkkggkkggk..",
        "...kggggggggk...",
        "...kggkkkkggk...",
        ".kkggk....kggkk.",
        "kgggk......kgggk",
        "kgggk......kgggk",
        ".kkggk....kggkk.",
        "...kggkkkkggk...",
        "...kggggggggk...",
        "..kggkkggkkggk..",
        "...kk.kggk.kk...",
        ".......kk.......",
        "................",
    ],
    "network": [
        "................",
        "......kkkkk.....",
        "......kcccck....",
        "......kcccck....",
        "......kkkkk.....",
        "........k.......",
        "........k.......",
        "..kkkkkkkkkkkk..",
        "..k....k.....k..",
        "..k....k.....k..",
        "kkkkk.kkkkk.kkkkk"[:16],
        "kcccckkcccckkccc"[:16],
        "kcccckkcccckkccc"[:16],
        "kkkkk.kkkkk.kkkk"[:16],
        "................",
        "................",
    ],
    "typical": [
        "................",
        "..k.............",
        "..k.........rr..",
        "..k.........rr..",
        "..k.....bb..rr..",
        "..k.....bb..rr..",
        "..k.....bb..rr..",
        "..k.nn..bb..rr..",
        "..k.nn..bb..rr..",
        "..k.nn..bb..rr..",
        "..k.nn..bb..rr..",
        "..k.nn..bb..rr..",
        "..kkkkkkkkkkkkkk",
        "................",
        "................",
        "................",
    ],
    "help": [
        "................",
        ".....bbbbbb.....",
        "...bbbbbbbbbb...",
        "..bbbwwwwwbbbb..",
        "..bbwwbbbwwbbb..",
        ".bbbbbbbbwwbbbb.",
        ".bbbbbbbwwbbbbb.",
        ".bbbbbbwwbbbbbb.",
        ".bbbbbbwwbbbbbb.",
        ".bbbbbbwwbbbbbb.",
        "..bbbbbbbbbbbb..",
        "..bbbbbwwbbbbb..",
        "...bbbbwwbbbb...",
        ".....bbbbbb.....",
        "................",
        "................",
    ],
}


def pixels(name):
    rows = PICTURES[name]
    out = []
    for row in rows:
        row = (row + "................")[:16]
        out.append([(PALETTE[c] + (255,)) if PALETTE.get(c) else (0, 0, 0, 0) for c in row])
    return out


def write_icon(path, px):
    img = dib(px)
    data = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(img), 22) + img
    with open(path, "wb") as f:
        f.write(data)


def write_bitmap(path, px):
    # 24-bit; the transparent pixels take the corner colour, which the loader maps away.
    key = (192, 192, 192)
    rows = b""
    for y in reversed(range(16)):
        row = b""
        for (r, g, b, a) in px[y]:
            if a == 0:
                r, g, b = key
            row += struct.pack("BBB", b, g, r)
        rows += row
    header = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    filehdr = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(rows), 0, 0, 54)
    with open(path, "wb") as f:
        f.write(filehdr + header + rows)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in ("open", "save"):
        px = pixels(name)
        px[0][0] = (0, 0, 0, 0)
        write_bitmap(os.path.join(out, name + ".bmp"), px)
    for name in ("print", "config", "network", "typical", "help"):
        write_icon(os.path.join(out, name + ".ico"), pixels(name))


if __name__ == "__main__":
    main()
