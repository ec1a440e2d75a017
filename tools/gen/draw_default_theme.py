#!/usr/bin/env python3
"""Draws the default theme's 99 pictures and writes them, as embedded PNG
files, to scene/resources/default_theme/theme_data.h.

Run by hand when a picture must change:
    python3 tools/gen/draw_default_theme.py

Every picture is drawn here from a few shapes; only the standard library.
The files mix the PNG colour types (grey, grey with alpha, palette, RGB,
RGBA) so that the decoder's every path is used. Each file carries its own
name in a text chunk, so no two arrays hold the same bytes.
"""

import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "scene", "resources", "default_theme", "theme_data.h")

CLEAR = (0, 0, 0, 0)
DARK = (0x26, 0x26, 0x2b, 255)
PANEL = (0x3a, 0x3a, 0x41, 255)
HOVER = (0x4a, 0x4a, 0x53, 255)
EDGE = (0x1c, 0x1c, 0x20, 255)
DIM = (0x33, 0x33, 0x38, 160)
LIGHT = (0xe0, 0xe0, 0xe0, 255)
BRIGHT = (0xff, 0xff, 0xff, 255)
SOFT = (0xa0, 0xa0, 0xa0, 255)
ACCENT = (0x5a, 0x8f, 0xd6, 255)
ACCENT_DIM = (0x5a, 0x8f, 0xd6, 110)
RED = (0xe0, 0x4a, 0x4a, 255)
TOOLTIP = (0xf0, 0xf0, 0xd8, 255)


# --- Shapes: each returns pixel(x, y) -> RGBA ---

def frame(fill, edge=EDGE, radius=2.0, width=1, title=0, title_fill=None):
    """A rounded panel with an edge; title rows get their own fill."""
    def draw(w, h):
        def pixel(x, y):
            cx = min(max(x + 0.5, radius), w - radius)
            cy = min(max(y + 0.5, radius), h - radius)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d > radius:
                return CLEAR
            inner = x >= width and y >= width and x < w - width and y < h - width and d <= max(radius - width, 0.0)
            if not inner:
                return edge
            if title and y < title:
                return title_fill
            return fill
        return pixel
    return draw


def ring(color, width=1, radius=2.0):
    return frame(CLEAR, color, radius, width)


def groove(vertical, color=DARK):
    def draw(w, h):
        def pixel(x, y):
            a, n = (x, w) if vertical else (y, h)
            return color if abs(a + 0.5 - n / 2.0) <= 2 else CLEAR
        return pixel
    return draw


def disc(color, r=0.4, dot=None, dot_r=0.18, edge=None):
    def draw(w, h):
        def pixel(x, y):
            d = math.hypot((x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5)
            if dot and d <= dot_r:
                return dot
            if edge and r - 0.08 < d <= r:
                return edge
            return color if d <= r else CLEAR
        return pixel
    return draw


def mask(test, color, bg=CLEAR):
    """A glyph from a test on coordinates scaled to 0..1."""
    def draw(w, h):
        def pixel(x, y):
            return color if test((x + 0.5) / w, (y + 0.5) / h) else bg
        return pixel
    return draw


def cross(u, v, t=0.1, s=0.3):
    return abs(u - v) < t and abs(u - 0.5) < s or abs(u + v - 1) < t and abs(u - 0.5) < s


def plus(u, v, t=0.08, s=0.32):
    return abs(u - 0.5) < t and abs(v - 0.5) < s or abs(v - 0.5) < t and abs(u - 0.5) < s


def triangle(direction):
    def test(u, v):
        a, b = {"down": (v, u), "up": (1 - v, u), "right": (u, v), "left": (1 - u, v)}[direction]
        return 0.3 <= a <= 0.7 and abs(b - 0.5) <= (0.7 - a) * 1.0
    return test


def check_mark(u, v):
    return (abs(v - (u + 0.2)) < 0.1 and 0.2 < u < 0.45) or (abs(v - (1.1 - u)) < 0.1 and 0.4 < u < 0.8)


def folder(u, v):
    return 0.15 < u < 0.85 and 0.35 < v < 0.8 or 0.15 < u < 0.45 and 0.25 < v <= 0.35


def magnifier(inner):
    def test(u, v):
        d = math.hypot(u - 0.42, v - 0.42)
        handle = abs(u - v) < 0.08 and 0.62 < u < 0.88
        return 0.24 < d < 0.32 or handle or inner(u, v)
    return test


def checkerboard(cell, a=(0x80, 0x80, 0x80, 255), b=(0xc0, 0xc0, 0xc0, 255)):
    def draw(w, h):
        return lambda x, y: a if (x // cell + y // cell) % 2 else b
    return draw


def hue(w, h):
    def pixel(x, y):
        t = y / float(h)
        r, g, b = [max(0.0, min(1.0, abs(((t * 6 + k) % 6) - 3) - 1)) for k in (0, 4, 2)]
        return (int(r * 255), int(g * 255), int(b * 255), 255)
    return pixel


def toggle(on):
    knob = BRIGHT if on else SOFT
    track = ACCENT if on else DARK

    def draw(w, h):
        def pixel(x, y):
            cx, cy, r = w * (0.68 if on else 0.32), h / 2.0, h * 0.3
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                return knob
            px = min(max(x + 0.5, w * 0.3), w * 0.7)
            return track if math.hypot(x + 0.5 - px, y + 0.5 - cy) <= h * 0.36 else CLEAR
        return pixel
    return draw


def option_button(fill):
    base = frame(fill)

    def draw(w, h):
        inner = base(w, h)
        return lambda x, y: EDGE if x == w - 18 and 3 <= y < h - 3 else inner(x, y)
    return draw


def tab(fill):
    return frame(fill, EDGE, radius=3.0)


def grip(vertical):
    def draw(w, h):
        def pixel(x, y):
            a, b, n = (y, x, h) if vertical else (x, y, w)
            m = w if vertical else h
            return SOFT if abs(a - n // 2) <= 8 and a % 3 == 0 and abs(b + 0.5 - m / 2.0) <= 1 else CLEAR
        return pixel
    return draw


def logo(w, h):
    body = frame(ACCENT, EDGE, radius=24.0, width=3)(w, h)

    def pixel(x, y):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        z = 0.25 < u < 0.75 and (0.25 < v < 0.33 or 0.67 < v < 0.75) or abs(u + v - 1.0) < 0.06 and 0.25 < u < 0.75
        return BRIGHT if z else body(x, y)
    return pixel


# --- The pictures: name, width, height, colour type, drawing ---

G, GA, P, RGB, RGBA = "grey", "grey_alpha", "palette", "rgb", "rgba"

PICTURES = [
    ("button_disabled", 16, 16, RGBA, frame(DIM)),
    ("button_focus", 16, 16, RGBA, ring(ACCENT)),
    ("button_hover", 16, 16, RGBA, frame(HOVER)),
    ("button_normal", 16, 16, RGBA, frame(PANEL)),
    ("button_pressed", 16, 16, RGBA, frame(DARK)),
    ("checked", 16, 16, P, mask(lambda u, v: check_mark(u, v), BRIGHT, ACCENT)),
    ("close", 16, 16, GA, mask(cross, SOFT)),
    ("close_hl", 16, 16, GA, mask(cross, BRIGHT)),
    ("graph_node_default", 16, 16, RGB, frame(PANEL, EDGE, 0.0)),
    ("graph_node_default_focus", 16, 16, RGB, frame(PANEL, ACCENT, 0.0)),
    ("hslider_bg", 16, 16, RGBA, groove(False)),
    ("hslider_grabber", 16, 16, RGBA, disc(LIGHT, edge=EDGE)),
    ("hslider_grabber_disabled", 16, 16, GA, disc(SOFT)),
    ("hslider_grabber_hl", 16, 16, RGBA, disc(BRIGHT, edge=ACCENT)),
    ("icon_add", 16, 16, GA, mask(plus, LIGHT)),
    ("icon_close", 16, 16, GA, mask(lambda u, v: cross(u, v, 0.08), LIGHT)),
    ("icon_color_pick", 16, 16, RGBA, mask(lambda u, v: abs(u + v - 1) < 0.1 and u > 0.2 or math.hypot(u - 0.75, v - 0.25) < 0.15, LIGHT)),
    ("icon_folder", 16, 16, P, mask(folder, (0xd6, 0xb0, 0x5a, 255))),
    ("icon_parent_folder", 16, 16, P, mask(lambda u, v: folder(u, v) and not (abs(u - 0.5) < 0.06 and 0.45 < v < 0.75), (0xd6, 0xb0, 0x5a, 255))),
    ("icon_reload", 16, 16, GA, mask(lambda u, v: 0.22 < math.hypot(u - 0.5, v - 0.5) < 0.32 and not (u > 0.5 and v < 0.45), LIGHT)),
    ("icon_snap_grid", 16, 16, GA, mask(lambda u, v: int(u * 16) % 5 == 1 and int(v * 16) % 5 == 1, LIGHT)),
    ("icon_zoom_less", 16, 16, GA, mask(magnifier(lambda u, v: abs(v - 0.42) < 0.05 and abs(u - 0.42) < 0.14), LIGHT)),
    ("icon_zoom_more", 16, 16, GA, mask(magnifier(lambda u, v: plus(u + 0.08, v + 0.08, 0.05, 0.14)), LIGHT)),
    ("icon_zoom_reset", 16, 16, GA, mask(magnifier(lambda u, v: math.hypot(u - 0.42, v - 0.42) < 0.08), LIGHT)),
    ("mini_checkerboard", 16, 16, G, checkerboard(4)),
    ("popup_bg", 16, 16, RGBA, frame(PANEL, EDGE, 3.0)),
    ("popup_bg_disabled", 16, 16, RGBA, frame(DIM, EDGE, 3.0)),
    ("progress_bar", 16, 16, RGB, frame(DARK, EDGE, 0.0)),
    ("progress_fill", 16, 16, RGB, frame(ACCENT, EDGE, 0.0)),
    ("radio_checked", 16, 16, P, disc(DARK, 0.42, dot=ACCENT, edge=LIGHT)),
    ("radio_unchecked", 16, 16, P, disc(DARK, 0.42, edge=LIGHT)),
    ("reference_border", 16, 16, RGBA, ring(RED, 1, 0.0)),
    ("scroll_button_left", 16, 16, GA, mask(triangle("left"), SOFT)),
    ("scroll_button_left_hl", 16, 16, GA, mask(triangle("left"), BRIGHT)),
    ("scroll_button_right", 16, 16, GA, mask(triangle("right"), SOFT)),
    ("scroll_button_right_hl", 16, 16, GA, mask(triangle("right"), BRIGHT)),
    ("selection", 16, 16, RGBA, frame(ACCENT_DIM, ACCENT)),
    ("selection_oof", 16, 16, RGBA, frame((0x80, 0x80, 0x88, 90), SOFT)),
    ("spinbox_updown", 16, 16, GA, mask(lambda u, v: triangle("up")(u, v * 2) or triangle("down")(u, v * 2 - 1), LIGHT)),
    ("tab_behind", 16, 16, RGBA, tab(DARK)),
    ("tab_close", 16, 16, GA, mask(lambda u, v: cross(u, v, 0.08, 0.2), SOFT)),
    ("tab_container_bg", 16, 16, RGB, frame(PANEL, EDGE, 0.0)),
    ("tab_current", 16, 16, RGBA, tab(PANEL)),
    ("tab_menu", 16, 16, GA, mask(lambda u, v: 0.25 < u < 0.75 and any(abs(v - c) < 0.05 for c in (0.3, 0.5, 0.7)), SOFT)),
    ("tab_menu_hl", 16, 16, GA, mask(lambda u, v: 0.25 < u < 0.75 and any(abs(v - c) < 0.05 for c in (0.3, 0.5, 0.7)), BRIGHT)),
    ("tooltip_bg", 16, 16, RGB, frame(TOOLTIP, EDGE, 0.0)),
    ("tree_title", 16, 16, RGB, frame(HOVER, EDGE, 0.0)),
    ("tree_title_pressed", 16, 16, RGB, frame(DARK, EDGE, 0.0)),
    ("unchecked", 16, 16, P, frame(DARK, LIGHT)),
    ("vslider_bg", 16, 16, RGBA, groove(True)),
    ("vslider_grabber", 16, 16, RGBA, disc(LIGHT, edge=EDGE)),
    ("vslider_grabber_disabled", 16, 16, GA, disc(SOFT, 0.38)),
    ("vslider_grabber_hl", 16, 16, RGBA, disc(BRIGHT, edge=ACCENT)),
    ("window_resizer", 16, 16, GA, mask(lambda u, v: u + v > 1.1 and int((u + v) * 8) % 2 == 0, SOFT)),

    ("arrow_down", 12, 12, GA, mask(triangle("down"), LIGHT)),
    ("arrow_right", 12, 12, GA, mask(triangle("right"), LIGHT)),
    ("focus", 12, 12, RGBA, ring(ACCENT)),
    ("graph_node_close", 12, 12, GA, mask(cross, DARK)),
    ("option_arrow", 12, 12, GA, mask(triangle("down"), SOFT)),
    ("scroll_bg", 12, 12, RGBA, frame(DARK, DARK, 4.0)),
    ("scroll_grabber", 12, 12, RGBA, frame(HOVER, HOVER, 4.0)),
    ("scroll_grabber_hl", 12, 12, RGBA, frame(SOFT, SOFT, 4.0)),
    ("scroll_grabber_pressed", 12, 12, RGBA, frame(LIGHT, LIGHT, 4.0)),

    ("dropdown", 8, 8, GA, mask(triangle("down"), LIGHT)),
    ("hseparator", 8, 8, GA, mask(lambda u, v: abs(v - 0.5) < 0.1, EDGE)),
    ("hsplit_bg", 8, 8, G, frame(DARK, DARK, 0.0)),
    ("panel_bg", 8, 8, G, frame(PANEL, PANEL, 0.0)),
    ("submenu", 8, 8, GA, mask(triangle("right"), LIGHT)),
    ("tab", 8, 8, GA, mask(lambda u, v: abs(v - 0.5) < 0.1 and u > 0.2 or triangle("right")(u, v) and u > 0.5, SOFT)),
    ("vseparator", 8, 8, GA, mask(lambda u, v: abs(u - 0.5) < 0.1, EDGE)),
    ("vsplit_bg", 8, 8, G, frame(EDGE, EDGE, 0.0)),

    ("graph_node", 16, 64, RGBA, frame(PANEL, EDGE, 3.0, 1, 22, HOVER)),
    ("graph_node_breakpoint", 16, 64, RGBA, frame(PANEL, RED, 3.0, 1, 22, HOVER)),
    ("graph_node_comment", 16, 64, RGBA, frame(DIM, EDGE, 3.0, 1, 22, PANEL)),
    ("graph_node_comment_focus", 16, 64, RGBA, frame(DIM, ACCENT, 3.0, 1, 22, PANEL)),
    ("graph_node_position", 16, 64, RGBA, frame(PANEL, (0xe0, 0xc0, 0x40, 255), 3.0, 1, 22, HOVER)),
    ("graph_node_selected", 16, 64, RGBA, frame(PANEL, ACCENT, 3.0, 1, 22, ACCENT)),

    ("graph_port", 10, 10, P, disc(BRIGHT, 0.45)),
    ("line_edit", 10, 10, RGB, frame(DARK, EDGE, 0.0)),
    ("line_edit_disabled", 10, 10, RGB, frame(PANEL, EDGE, 0.0)),
    ("tree_bg", 10, 10, RGB, frame((0x2e, 0x2e, 0x34, 255), EDGE, 0.0)),
    ("tree_bg_disabled", 10, 10, RGB, frame((0x38, 0x38, 0x3c, 255), EDGE, 0.0)),

    ("option_button_disabled", 32, 16, RGBA, option_button(DIM)),
    ("option_button_hover", 32, 16, RGBA, option_button(HOVER)),
    ("option_button_normal", 32, 16, RGBA, option_button(PANEL)),
    ("option_button_pressed", 32, 16, RGBA, option_button(DARK)),

    ("error_icon", 32, 32, RGBA, checkerboard(8, (0xff, 0x00, 0xff, 255), (0x20, 0x20, 0x20, 255))),
    ("full_panel_bg", 32, 32, RGB, frame(PANEL, EDGE, 0.0)),
    ("toggle_off", 64, 32, RGBA, toggle(False)),
    ("toggle_on", 64, 32, RGBA, toggle(True)),

    ("color_picker_hue", 1, 256, RGB, hue),
    ("hslider_tick", 4, 16, GA, mask(lambda u, v: abs(u - 0.5) < 0.3 and v > 0.5, SOFT)),
    ("updown", 8, 16, GA, mask(lambda u, v: triangle("up")(u, v * 2) or triangle("down")(u, v * 2 - 1), LIGHT)),
    ("hsplitter", 8, 64, GA, grip(True)),
    ("vslider_tick", 16, 4, GA, mask(lambda u, v: abs(v - 0.5) < 0.3 and u > 0.5, SOFT)),
    ("popup_window", 42, 70, RGBA, frame(PANEL, EDGE, 4.0, 1, 24, HOVER)),
    ("vsplitter", 64, 8, GA, grip(False)),
    ("logo", 128, 128, RGBA, logo),
    ("color_picker_sample", 256, 20, RGB, checkerboard(10)),
]


# --- PNG writing ---

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def grey(c):
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) // 1000


def encode(name, w, h, kind, pixels):
    extra = b""
    if kind == G:
        ctype, row = 0, lambda p: bytes([grey(p)])
    elif kind == GA:
        ctype, row = 4, lambda p: bytes([grey(p), p[3]])
    elif kind == RGB:
        ctype, row = 2, lambda p: bytes(p[:3])
    elif kind == RGBA:
        ctype, row = 6, lambda p: bytes(p)
    else:
        ctype = 3
        palette = sorted(set(pixels))
        assert len(palette) <= 256, name
        index = {c: i for i, c in enumerate(palette)}
        row = lambda p: bytes([index[p]])
        extra = chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette)) + chunk(b"tRNS", bytes(c[3] for c in palette))
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(row(pixels[y * w + x]))
    header = struct.pack(">IIBBBBB", w, h, 8, ctype, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"tEXt", b"Title\x00" + name.encode()) +
            extra + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    assert len(PICTURES) == 99 and len({p[0] for p in PICTURES}) == 99
    out = [
        "// Generated by tools/gen/draw_default_theme.py; do not edit.",
        "// The default theme's pictures as embedded PNG files: each array is",
        "// one picture, and its address is its identity in the texture cache.",
        "",
        "#ifndef SCENE_RESOURCES_DEFAULT_THEME_THEME_DATA_H",
        "#define SCENE_RESOURCES_DEFAULT_THEME_THEME_DATA_H",
        "",
    ]
    for name, w, h, kind, draw in PICTURES:
        pixel = draw(w, h)
        pixels = [tuple(pixel(x, y)) for y in range(h) for x in range(w)]
        data = encode(name, w, h, kind, pixels)
        out.append("static const unsigned char %s_png[%d] = {" % (name, len(data)))
        for i in range(0, len(data), 16):
            out.append("\t" + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
        out.append("};")
        out.append("")
    out.append("#endif // SCENE_RESOURCES_DEFAULT_THEME_THEME_DATA_H")
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
