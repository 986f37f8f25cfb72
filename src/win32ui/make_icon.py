#!/usr/bin/env python3
"""Joins PNG pictures into one Windows icon file (PNG-compressed entries, as Windows Vista and later read them).
Usage: make_icon.py OUTPUT.ico PICTURE.png..."""

import struct
import sys


def size_of(png):
    # The IHDR chunk follows the 8-byte signature and the chunk's length and type.
    return struct.unpack(">II", png[16:24])


def main():
    output, pictures = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, data = b"", b""
    for png in pictures:
        width, height = size_of(png)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    with open(output, "wb") as f:
        f.write(header + entries + data)


if __name__ == "__main__":
    main()
