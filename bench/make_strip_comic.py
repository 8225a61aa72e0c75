#!/usr/bin/env python3
"""Writes a long-strip comic for timing the continuous view side by side.

Every page is a column of horizontal bands in the marker colours the timing
harness watches (magenta, cyan, yellow, red, blue, green, then again), the cycle
running on across pages, so page 1 starts magenta and every screen scrolled shows
a different set of colours. Pages are PNG files, stored uncompressed in the CBZ.

Usage: make_strip_comic.py OUT.cbz [--pages 40] [--width 800] [--height 9600] [--band 240]
"""
import argparse
import struct
import zipfile
import zlib

MARKERS = [(255, 0, 255), (0, 255, 255), (255, 255, 0), (255, 0, 0), (0, 0, 255), (0, 255, 0)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_of_row):
    rows = bytearray()
    cache = {}
    for y in range(height):
        colour = colour_of_row(y)
        if colour not in cache:
            cache[colour] = b"\0" + bytes(colour) * width
        rows += cache[colour]
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) +
            chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=40)
    parser.add_argument("--width", type=int, default=800)
    parser.add_argument("--height", type=int, default=9600)
    parser.add_argument("--band", type=int, default=240, help="rows of one colour")
    args = parser.parse_args()
    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_STORED) as comic:
        for page in range(args.pages):
            first_row = page * args.height

            def colour_of_row(y, first_row=first_row):
                return MARKERS[((first_row + y) // args.band) % len(MARKERS)]

            info = zipfile.ZipInfo("strip-%04d.png" % (page + 1), date_time=(2020, 1, 1, 0, 0, 0))
            comic.writestr(info, png(args.width, args.height, colour_of_row))


if __name__ == "__main__":
    main()
