#!/usr/bin/env python3
# Draws the game's menu icon, a gold chest by a ladder on a brick floor under a night sky, at the
# sizes the package installs (vexmire3d-64.png, vexmire3d-256.png beside this script). Plain
# Python (zlib), so that it runs wherever the build does; the PNG files are kept in the tree.
import os
import struct
import zlib


def png(path, size, pixels):
    rows = b"".join(b"\0" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def draw(size):
    u = size / 64.0  # one unit of the 64-pixel design
    px = [0] * (size * size * 4)

    radius = 8 * u

    def inside(x, y):
        # The icon is a square with rounded corners; outside it stays transparent.
        cx = min(max(x + 0.5, radius), size - radius)
        cy = min(max(y + 0.5, radius), size - radius)
        return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius

    def put(x, y, rgb):
        if inside(x, y):
            i = (y * size + x) * 4
            px[i:i + 4] = [rgb[0], rgb[1], rgb[2], 255]

    def rect(x0, y0, x1, y1, rgb):
        for y in range(int(y0 * u), int(y1 * u)):
            for x in range(int(x0 * u), int(x1 * u)):
                put(x, y, rgb)

    # Sky, darker at the top.
    for y in range(size):
        t = y / (size - 1)
        sky = (int(18 + 40 * t), int(26 + 60 * t), int(64 + 96 * t))
        for x in range(size):
            put(x, y, sky)
    # Brick floor: mortar, then bricks in courses offset by half a brick.
    rect(0, 48, 64, 64, (96, 44, 32))
    for course, top in enumerate((49, 57)):
        offset = 0 if course == 0 else -6
        for left in range(offset, 64, 12):
            rect(max(left, 0), top, min(left + 11, 64), top + 7, (164, 70, 44))
    # Ladder on the left.
    rect(8, 10, 11, 48, (176, 124, 54))
    rect(19, 10, 22, 48, (176, 124, 54))
    for rung in range(13, 48, 7):
        rect(11, rung, 19, rung + 2, (200, 150, 70))
    # Gold chest on the floor.
    rect(30, 30, 56, 48, (122, 70, 24))
    rect(30, 26, 56, 31, (150, 88, 30))
    rect(30, 34, 56, 37, (244, 204, 48))
    rect(41, 26, 45, 48, (244, 204, 48))
    rect(41, 36, 45, 41, (90, 60, 20))
    # Gold shining over the lid.
    rect(34, 22, 38, 26, (255, 232, 110))
    rect(47, 20, 51, 26, (255, 232, 110))
    return px


here = os.path.dirname(os.path.abspath(__file__))
for size in (64, 256):
    png(os.path.join(here, "vexmire3d-%d.png" % size), size, draw(size))
