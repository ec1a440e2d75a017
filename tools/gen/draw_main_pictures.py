#!/usr/bin/env python3
"""Draws the engine's own two start-up pictures as PNG files:
main/pictures/splash.png (the built-in boot splash) and
main/pictures/app_icon.png (the default window icon).

Run by hand when a picture must change, then run gen_png_header.py:
    python3 tools/gen/draw_main_pictures.py

Plain RGBA, drawn with a few shapes; only the standard library.
"""

import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

BG = (0x23, 0x23, 0x23, 255)  # the splash background colour
ACCENT = (0x4a, 0xb8, 0x8c, 255)
LIGHT = (0xe8, 0xe8, 0xe8, 255)


def png_bytes(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def turtle(x, y, cx, cy, r):
    """A rounded shell with four feet and a head: the engine's mark."""
    dx, dy = (x - cx) / r, (y - cy) / r
    shell = dx * dx + (dy * 1.4) ** 2 <= 0.36 and dy <= 0.15
    plate = abs(dx) + abs(dy * 1.4 + 0.15) <= 0.22
    head = (dx - 0.72) ** 2 + (dy + 0.02) ** 2 <= 0.02
    feet = any((dx - fx) ** 2 + (dy - 0.2) ** 2 <= 0.012 for fx in (-0.38, 0.38))
    if plate:
        return LIGHT
    if shell or head or feet:
        return ACCENT
    return None


def splash_pixel(x, y):
    return turtle(x, y, 160, 110, 120) or BG


def icon_pixel(x, y):
    # A round badge on a transparent ground.
    dx, dy = x - 31.5, y - 31.5
    if dx * dx + dy * dy > 31.5 * 31.5:
        return (0, 0, 0, 0)
    return turtle(x, y, 30, 36, 40) or BG


def main():
    out = os.path.join(ROOT, "main", "pictures")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "splash.png"), "wb") as f:
        f.write(png_bytes(320, 200, splash_pixel))
    with open(os.path.join(out, "app_icon.png"), "wb") as f:
        f.write(png_bytes(64, 64, icon_pixel))


if __name__ == "__main__":
    main()
