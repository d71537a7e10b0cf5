#!/usr/bin/env python3
"""Draws the application icon, app/icons/vellomar.png: 128 x 128, RGBA.

A sky-blue rounded square holding lines of text cut to one length, with a pair of
scissors' cut mark on the right. Uses only the standard library."""
import struct
import sys
import zlib

SIZE = 128


def rounded_square(x, y, r=22):
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    return max(0.0, min(1.0, r - d + 0.5))


def pixel(x, y):
    a = rounded_square(x, y)
    if a == 0:
        return (0, 0, 0, 0)
    t = y / SIZE
    r, g, b = int(92 + 60 * t), int(170 + 40 * t), int(236 - 10 * t)
    # four text lines of equal length, the last one shorter
    for i, length in enumerate((72, 72, 72, 40)):
        top = 30 + i * 20
        if top <= y < top + 9 and 24 <= x < 24 + length:
            r, g, b = 255, 255, 255
    # the cut: a dashed vertical mark after the full lines
    if 102 <= x < 106 and 24 <= y < 104 and (y // 6) % 2 == 0:
        r, g, b = 18, 57, 92
    return (r, g, b, int(255 * a))


def png(path):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    png(sys.argv[1] if len(sys.argv) > 1 else "app/icons/vellomar.png")
