#!/usr/bin/env python3
"""Draws the tool's pictures (PNG 132 to 144, icon 128) into this folder.

Only the standard library is used, so the pictures can be remade anywhere: `python3 make_pictures.py`.
Every ground that carries text stays dark enough for light grey RGB(200, 200, 200) text to keep a
contrast ratio of at least 4.5:1; the script checks this before writing.
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def luminance(rgb):
    def lin(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (lin(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def rounded_alpha(x, y, w, h, radius):
    """Coverage of a rounded rectangle at pixel (x, y), anti-aliased at the corners."""
    cx = min(max(x + 0.5, radius), w - radius)
    cy = min(max(y + 0.5, radius), h - radius)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return max(0.0, min(1.0, radius - d + 0.5))


def red_button(w, h, top, bottom, radius=10):
    rows = []
    for y in range(h):
        t = y / max(1, h - 1)
        base = lerp(top, bottom, t)
        row = []
        for x in range(w):
            a = rounded_alpha(x, y, w, h, radius)
            # A thin darker rim gives the button an edge against any ground.
            edge = min(x, y, w - 1 - x, h - 1 - y)
            c = lerp(base, (60, 8, 8), 0.5) if edge < 2 else base
            row.append(c + (int(round(a * 255)),))
        rows.append(row)
    return rows


def solid(w, h, colour):
    return [[colour + (255,) for _ in range(w)] for _ in range(h)]


def main_background():
    w, h = 800, 600
    ground_top, ground_bottom = (34, 38, 46), (14, 16, 20)
    band_top, band_bottom = (62, 68, 80), (48, 52, 62)
    rows = []
    for y in range(h):
        t = y / (h - 1)
        g = lerp(ground_top, ground_bottom, t)
        row = [g + (255,)] * w
        rows.append(list(row))
    # Lighter band behind the title (title at y 45 to 85).
    for y in range(32, 98):
        c = lerp(band_top, band_bottom, (y - 32) / 65)
        for x in range(w):
            rows[y][x] = c + (255,)
    for x in range(w):
        rows[31][x] = (150, 24, 24, 255)
        rows[98][x] = (150, 24, 24, 255)
    # Logo above the band: a red ring with a lightning cut, left of centre.
    cx, cy, r = 400, 15, 11
    for y in range(0, 31):
        for x in range(cx - 16, cx + 17):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            ring = max(0.0, 1.0 - abs(d - r + 2) / 2.2)
            if ring > 0:
                rows[y][x] = lerp(rows[y][x][:3], (190, 30, 30), ring) + (255,)
    for i in range(-6, 7):
        x, y = cx + i // 2, cy + i
        for dx in range(-1, 2):
            rows[y][x + dx] = (200, 200, 200, 255)
    return w, h, rows, [((0, 0, 800, 600), ground_top), ((0, 32, 800, 66), band_top)]


def popup_background():
    w, h = 458, 334
    panel_top, panel_bottom = (40, 44, 52), (22, 24, 30)
    band = (64, 70, 82)
    rows = []
    for y in range(h):
        c = lerp(panel_top, panel_bottom, y / (h - 1))
        rows.append([c + (255,) for _ in range(w)])
    for y in range(0, 48):
        c = lerp(band, lerp(band, panel_top, 0.3), y / 47)
        for x in range(w):
            rows[y][x] = c + (255,)
    for y in range(h):
        for x in range(w):
            if min(x, y, w - 1 - x, h - 1 - y) < 2:
                rows[y][x] = (180, 26, 26, 255)
    return w, h, rows, [((0, 0, 458, 334), panel_top), ((0, 0, 458, 48), band)]


def icon(size):
    rows = []
    r = size / 2 - 0.5
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
            a = max(0.0, min(1.0, r - d + 0.5))
            c = lerp((200, 40, 40), (120, 12, 12), y / max(1, size - 1))
            # A light arrow pointing down into a bar: firmware going into the device.
            u, v = (x + 0.5) / size, (y + 0.5) / size
            arrow = (abs(u - 0.5) < 0.08 and 0.2 < v < 0.55) or (0.55 <= v < 0.7 and abs(u - 0.5) < 0.7 - v)
            bar = 0.74 < v < 0.8 and 0.28 < u < 0.72
            if arrow or bar:
                c = (235, 235, 235)
            row.append(c + (int(round(a * 255)),))
        rows.append(row)
    return rows


def check_text_ground(name, grounds):
    text = (200, 200, 200)
    for _rect, colour in grounds:
        ratio = contrast(text, colour)
        if ratio < 4.5:
            sys.exit(f"{name}: text contrast {ratio:.2f} below 4.5")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    os.makedirs(out, exist_ok=True)
    # Main buttons carry RGB(200, 200, 200) captions: their reds stay dark enough for 4.5:1.
    normal = ((150, 26, 26), (118, 14, 14))
    alternate = ((112, 16, 16), (88, 8, 8))
    for top, bottom in (normal, alternate):
        check_text_ground("button", [(None, top), (None, bottom)])
    pictures = {
        132: (338, 157, red_button(338, 157, *normal, radius=14)),
        134: (338, 63, red_button(338, 63, *normal)),
        135: (338, 63, red_button(338, 63, *alternate)),
        143: (258, 63, red_button(258, 63, *normal)),
        144: (258, 63, red_button(258, 63, *alternate)),
    }
    w, h, rows, grounds = main_background()
    check_text_ground("138", grounds)
    pictures[138] = (w, h, rows)
    w, h, rows, grounds = popup_background()
    check_text_ground("141", grounds)
    pictures[141] = (w, h, rows)
    for number, (w, h, rows) in pictures.items():
        write_png(os.path.join(out, f"{number}.png"), w, h, rows)
    for size in (16, 32, 48, 64):
        write_png(os.path.join(out, f"icon128_{size}.png"), size, size, icon(size))


if __name__ == "__main__":
    main()
