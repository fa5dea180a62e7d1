#!/usr/bin/env python3
"""Draws the application's own artwork into resources/ as PNG files.

Run from the repository root: python3 tools/artwork/make_artwork.py
Only the standard library is used, so the output is reproducible anywhere.
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def globe_icon(size):
    """A shaded globe with meridians and parallels: the player's icon."""
    deep, light, grid = (14, 60, 120), (70, 170, 235), (230, 245, 255)
    rows = []
    r = size * 0.46
    c = (size - 1) / 2
    for y in range(size):
        row = []
        for x in range(size):
            samples = []
            for sy in (0.25, 0.75):  # 2x2 supersampling for smooth edges
                for sx in (0.25, 0.75):
                    dx, dy = (x + sx - 0.5 - c) / r, (y + sy - 0.5 - c) / r
                    d2 = dx * dx + dy * dy
                    if d2 > 1:
                        samples.append(None)
                        continue
                    dz = math.sqrt(1 - d2)
                    shade = max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * dz)
                    col = mix(deep, light, min(1.0, shade))
                    lat = math.degrees(math.asin(-dy))
                    lon = math.degrees(math.atan2(dx, dz)) + 20
                    on_grid = min(abs(lat) % 30, 30 - abs(lat) % 30) < 1.6 or \
                        min(lon % 30, 30 - lon % 30) < 1.6 / max(0.2, math.cos(math.radians(lat)))
                    if on_grid:
                        col = mix(col, grid, 0.75)
                    samples.append(col)
            inside = [s for s in samples if s]
            if not inside:
                row.append((0, 0, 0, 0))
                continue
            avg = tuple(round(sum(s[i] for s in inside) / len(inside)) for i in range(3))
            row.append(avg + (round(255 * len(inside) / len(samples)),))
        rows.append(row)
    return rows


if __name__ == "__main__":
    write_png(os.path.join(ROOT, "resources", "icons", "464.png"), 128, 128, globe_icon(128))
