#!/usr/bin/env python3
"""Draws the example project's sprite, examples/hello/sprite.png, which
the sprite benchmark shares.

A 32x32 white ball with a dark rim and a glint on a transparent ground.
The scene tints each sprite through its modulate colour, so the flat
middle reads as exactly that colour (the example's test relies on it).

    python3 tools/gen/draw_example_sprite.py
"""

import os

from draw_main_pictures import ROOT, png_bytes

SIZE = 32
WHITE = (255, 255, 255, 255)
RIM = (40, 40, 48, 255)
GLINT = (200, 200, 210, 255)


def ball_pixel(x, y):
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    d2 = dx * dx + dy * dy
    if d2 > 15 * 15:
        return (0, 0, 0, 0)
    if d2 > 13 * 13:
        return RIM
    # A small glint up and left, away from the middle the test samples.
    gx, gy = dx + 6, dy + 6
    if gx * gx + gy * gy <= 4:
        return GLINT
    return WHITE


def main():
    with open(os.path.join(ROOT, "examples", "hello", "sprite.png"), "wb") as f:
        f.write(png_bytes(SIZE, SIZE, ball_pixel))


if __name__ == "__main__":
    main()
