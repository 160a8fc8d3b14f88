#!/usr/bin/env python3
"""Draws the demo's source pictures as indexed PNG files (palette, tRNS index 0 clear):
a two-frame walking figure (hero_0.png, hero_1.png) and a strip of ground tiles (ground.png).
Convert them with tools/spriteconv (see README.md here)."""
import struct
import zlib

PALETTE = [
    (0, 0, 0),        # 0 clear
    (24, 20, 28),     # 1 outline
    (236, 188, 150),  # 2 skin
    (196, 40, 36),    # 3 tunic
    (120, 20, 24),    # 4 tunic shade
    (40, 72, 160),    # 5 trousers
    (90, 60, 30),     # 6 boots, hair
    (240, 220, 80),   # 7 belt, buckle
    (250, 250, 250),  # 8 eye
    (70, 130, 60),    # 9 grass
    (40, 90, 40),     # 10 grass shade
    (130, 100, 70),   # 11 earth
    (100, 76, 52),    # 12 earth shade
    (150, 150, 160),  # 13 stone
    (100, 100, 112),  # 14 stone shade
]


def png(path, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    plte = b"".join(bytes(c) for c in PALETTE)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", plte))
        f.write(chunk(b"tRNS", b"\0"))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def figure(stride):
    w, h = 32, 48
    p = [0] * (w * h)

    def box(x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                p[y * w + x] = c
    box(11, 2, 21, 12, 2)    # head
    box(11, 2, 21, 4, 6)     # hair
    box(17, 6, 19, 8, 8)     # eye
    box(9, 12, 23, 28, 3)    # tunic
    box(9, 12, 12, 28, 4)
    box(9, 26, 23, 28, 7)    # belt
    box(5, 13, 9, 25, 2)     # arms
    box(23, 13, 27, 25, 2)
    box(11, 28, 15, 42 - stride, 5)   # legs
    box(17, 28, 21, 42 + stride, 5)
    box(9, 42 - stride, 15, 46 - stride, 6)
    box(17, 42 + stride, 23, 46 + stride if 46 + stride <= h else h, 6)
    # outline: every clear pixel next to a coloured one
    q = p[:]
    for y in range(h):
        for x in range(w):
            if p[y * w + x]:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= x + dx < w and 0 <= y + dy < h and p[(y + dy) * w + x + dx] not in (0, 1):
                    q[y * w + x] = 1
                    break
    return w, h, q


def ground():
    w, h = 128, 64
    p = [0] * (w * h)
    for y in range(h):
        for x in range(w):
            tile = x // 64
            if tile == 0:   # grass over earth, the top-right block left clear
                if y < 32 and x >= 32:
                    continue
                c = 9 if y < 12 else 11
                if (x * 7 + y * 13) % 11 == 0:
                    c += 1
            else:           # stone slabs
                c = 14 if x % 32 in (0, 31) or y % 32 in (0, 31) else 13
            p[y * w + x] = c
    return w, h, p


for name, (w, h, pixels) in (("hero_0.png", figure(0)), ("hero_1.png", figure(2)),
                             ("ground.png", ground())):
    png(name, w, h, pixels)
