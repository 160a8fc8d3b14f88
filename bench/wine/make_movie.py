#!/usr/bin/env python3
"""The movie of the copy benchmark: 640 x 480, two frames, the second due after 1000 s,
so that every timed update copies the first frame without decoding another.
   make_movie.py SMKENC OUT.smk"""
import os
import struct
import subprocess
import sys
import tempfile

W, H = 640, 480


def write_bmp(path, pixels, palette):
    """An 8-bit bottom-up BMP of rows top-down pixels[y][x]."""
    header = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, W * H, 2835, 2835, 256, 0)
    table = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette)
    rows = b''.join(bytes(pixels[y]) for y in reversed(range(H)))
    offset = 14 + len(header) + len(table)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset))
        f.write(header + table + rows)


def main():
    smkenc, out = sys.argv[1], sys.argv[2]
    # Every one of the 256 colours used and unlike the others even at 6 bits a channel, in
    # diagonal bands with a checker inside them, so that a wrong row, column or colour shows
    # in the copy.
    def level(v6):
        return v6 << 2 | v6 >> 4
    palette = [(level(i & 63), level((i >> 6) * 16 + 5), level(63 - (i & 63))) for i in range(256)]
    pixels = [[((x + y) // 3 + ((x // 8 + y // 8) & 1) * 128) & 255 for x in range(W)]
              for y in range(H)]
    with tempfile.TemporaryDirectory() as tmp:
        frame = os.path.join(tmp, 'frame.bmp')
        write_bmp(frame, pixels, palette)
        subprocess.run([smkenc, '--ms', '1000000', '-o', out, frame, frame], check=True,
                       stdout=subprocess.DEVNULL)


if __name__ == '__main__':
    main()
