#!/usr/bin/env python3
"""Draws Dovrel's icon (a white "D" ring on a teal rounded square) at the sizes the
program ships. Only needed to redraw the artwork; the build reads the PNGs."""
import math
import struct
import sys
import zlib
from pathlib import Path


def pixel(x, y, size):
    # Work in a unit square with 4x4 supersampling for smooth edges.
    samples = 4
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(samples):
        for sx in range(samples):
            u = (x + (sx + 0.5) / samples) / size
            v = (y + (sy + 0.5) / samples) / size
            r, g, b, a = shade(u, v)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    n = samples * samples
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(c / acc[3] * 255) for c in acc[:3]) + (round(alpha * 255),)


def shade(u, v):
    # Rounded square background.
    margin, radius = 0.06, 0.2
    dx = max(abs(u - 0.5) - (0.5 - margin - radius), 0)
    dy = max(abs(v - 0.5) - (0.5 - margin - radius), 0)
    if math.hypot(dx, dy) > radius:
        return (0, 0, 0, 0)
    top, bottom = (0.16, 0.62, 0.60), (0.07, 0.36, 0.45)
    t = v
    bg = tuple(top[i] * (1 - t) + bottom[i] * t for i in range(3))
    # The letter: a vertical bar and a half ring.
    cx, cy = 0.42, 0.5
    bar = 0.30 <= u <= 0.42 and 0.25 <= v <= 0.75
    d = math.hypot(u - cx, v - cy)
    ring = u >= cx and 0.13 <= d <= 0.25
    cap = 0.30 <= u <= cx and (0.25 <= v <= 0.37 or 0.63 <= v <= 0.75)
    if bar or ring or cap:
        return (1.0, 1.0, 1.0, 1.0)
    return bg + (1.0,)


def png(size):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y, size)) for x in range(size)) for y in range(size)
    )

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# The program's own sizes (the window icon is 32x32), then the further sizes of the icon theme
# that the installed program brings (icons/scalable.svg draws the same shapes).
SIZES = (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256),
         ("16x16.png", 16), ("48x48.png", 48), ("64x64.png", 64), ("512x512.png", 512))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "icons")
    for name, size in SIZES:
        (out / name).write_bytes(png(size))


if __name__ == "__main__":
    main()
