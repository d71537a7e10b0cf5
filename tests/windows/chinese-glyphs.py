#!/usr/bin/env python3
"""Whether a screenshot shows Chinese glyphs in a region, not boxes nor nothing.

    chinese-glyphs.py <image.ppm> <left> <top> <width> <height>

The region's first line of text (its first band of rows with dark pixels that is
taller than a border), split at its blank columns, must give shapes of many kinds: a
font without Chinese draws every character as the same box, or draws nothing. Exit
status 0 when it does, else 1.
"""
import sys

MIN_SHAPES = 6
MIN_TEXT_HEIGHT = 6  # pixels: a border or a rule is thinner


def read_ppm(name):
    with open(name, 'rb') as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, largest value; comments between
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b'P6' or int(fields[3]) > 255:
        sys.exit(f'{name}: not an 8-bit PPM')
    return int(fields[1]), int(fields[2]), data[at + 1:]


def main():
    name, left, top, width, height = sys.argv[1], *map(int, sys.argv[2:6])
    image_width, image_height, pixels = read_ppm(name)

    def dark(x, y):
        at = 3 * (y * image_width + x)
        r, g, b = pixels[at:at + 3]
        return 3 * 255 - (r + g + b) > 3 * 128

    rows = range(top, min(top + height, image_height))
    columns = range(left, min(left + width, image_width))
    bands, band = [], []
    for y in rows:
        if any(dark(x, y) for x in columns):
            band.append(y)
        elif band:
            bands.append(band)
            band = []
    bands.append(band)
    band = next((band for band in bands if len(band) >= MIN_TEXT_HEIGHT), None)
    if band is None:
        print('no text in the region')
        return 1
    shapes, shape = set(), []
    for x in columns:
        column = tuple(dark(x, y) for y in band)
        if any(column):
            shape.append(column)
        elif shape:
            shapes.add(tuple(shape))
            shape = []
    if shape:
        shapes.add(tuple(shape))
    print(f'{len(shapes)} kinds of shape in the first line of text, {len(band)} pixels high')
    return 0 if len(shapes) >= MIN_SHAPES else 1


if __name__ == '__main__':
    sys.exit(main())
