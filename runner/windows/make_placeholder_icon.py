#!/usr/bin/env python3
"""Writes a placeholder app icon for zerano.exe while the assets lack one.

The icon has the ten images the program carries: 256 x 256 at 32 bits per
pixel stored as PNG, and 48 x 48, 32 x 32 and 16 x 16 each at 4, 8 and 32
bits per pixel stored as DIBs. The picture is a plain disc.

usage: make_placeholder_icon.py OUTPUT.ico
"""
import struct
import sys
import zlib

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 32)
DISC = (0x1E, 0x6F, 0xD9)  # RGB


def inside(x, y, size):
    r = size / 2.0
    return (x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2 <= (r - 0.5) ** 2


def png(size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            rows += bytes(DISC + (255,)) if inside(x, y, size) else bytes(4)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


def dib(size, depth):
    """A BITMAPINFOHEADER image with its colour table, XOR and AND masks."""
    colours = {4: 16, 8: 256, 32: 0}[depth]
    palette = bytearray(4 * colours)
    if colours:
        palette[4:8] = bytes((DISC[2], DISC[1], DISC[0], 0))  # index 1, BGRX
    xor_stride = ((size * depth + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        row = bytearray(xor_stride)
        mrow = bytearray(and_stride)
        for x in range(size):
            on = inside(x, y, size)
            if depth == 32:
                row[4 * x:4 * x + 4] = (bytes((DISC[2], DISC[1], DISC[0], 255))
                                        if on else bytes(4))
            elif depth == 8:
                row[x] = 1 if on else 0
            else:
                if on:
                    row[x // 2] |= 0x10 if x % 2 == 0 else 0x01
            if not on:
                mrow[x // 8] |= 0x80 >> (x % 8)
        xor += row
        mask += mrow
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, depth, 0,
                         len(xor) + len(mask), 0, 0, colours, 0)
    return header + bytes(palette) + bytes(xor) + bytes(mask)


def main():
    images = [(256, 32, png(256), 0)]
    for size in SIZES:
        for depth in DEPTHS:
            images.append((size, depth, dib(size, depth),
                           {4: 16, 8: 0, 32: 0}[depth]))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, depth, image, colour_count in images:
        directory += struct.pack('<BBBBHHII', size % 256, size % 256,
                                 colour_count, 0, 1, depth, len(image), offset)
        offset += len(image)
        data += image
    with open(sys.argv[1], 'wb') as out:
        out.write(directory + data)


if __name__ == '__main__':
    main()
