#!/usr/bin/env python3
"""Draws the game scene's art and turns it into the files the demo loads:

    make_art.py OUTDIR SPRITECONV SMKENC

    walker.vqs    a walking figure, 4 cels (spriteconv sprite)
    town.vqt      8 ground tiles of 64 x 64, one of them a rock with clear blocks (spriteconv tiles)
    banner.bmp    the 468 x 60 8-bit banner picture
    harbour.smk   a 160 x 120 movie of 24 frames for the corner (smkenc)

Everything is drawn here from numbers; the pictures are indexed PNG files written with zlib.
The palette is the game's own: 16 ramps of 16 shades, the same formula as gameTables.cpp, so
the host's nearest-colour mapping of the art is nearly the identity."""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# Ramp bases, dark to bright within a ramp; index = 16 * ramp + shade.
RAMPS = [
    (255, 255, 255),  # 0 grey
    (96, 200, 64),    # 1 grass
    (170, 120, 70),   # 2 earth
    (150, 160, 185),  # 3 stone
    (250, 200, 160),  # 4 skin
    (220, 50, 40),    # 5 red cloth
    (60, 90, 220),    # 6 blue cloth
    (250, 210, 60),   # 7 gold
    (160, 80, 200),   # 8 purple
    (40, 170, 190),   # 9 water
    (250, 130, 30),   # 10 orange
    (40, 120, 50),    # 11 foliage
    (230, 210, 150),  # 12 sand
    (240, 120, 170),  # 13 pink
    (120, 180, 250),  # 14 sky
    (110, 70, 40),    # 15 wood
]


def shade(base, s):
    """Shade s (0 dark .. 15 bright) of a ramp: darker below 11, towards white above."""
    if s <= 11:
        return tuple(c * (132 + 88 * s) // 1100 for c in base)
    return tuple(c + (255 - c) * (s - 11) // 6 for c in base)


PALETTE = [shade(RAMPS[i // 16], i % 16) for i in range(256)]
PALETTE[0] = (0, 0, 0)


def c(ramp, s):
    return 16 * ramp + max(1 if ramp == 0 else 0, min(15, s))


def write_png(path, width, height, pixels, palette, clear=True):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    if clear:
        out += chunk(b"tRNS", b"\0")
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def write_bmp(path, width, height, pixels, palette):
    """Uncompressed 8-bit, bottom-up."""
    stride = (width + 3) & ~3
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    rows = b"".join(bytes(pixels[y * width:(y + 1) * width]) + bytes(stride - width)
                    for y in reversed(range(height)))
    offset = 14 + 40 + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835,
                            256, 256))
        f.write(table + rows)


class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = bytearray([fill]) * (w * h)

    def put(self, x, y, v):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = v

    def get(self, x, y):
        return self.px[y * self.w + x] if 0 <= x < self.w and 0 <= y < self.h else 0

    def rect(self, x0, y0, x1, y1, v):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, v)

    def disc(self, cx, cy, r, fn):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.put(x, y, fn(x, y, d))


def noise(x, y, seed=0):
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) & 0xFF


# ---- the walker: 32 x 48, feet at the bottom, 4 steps ----

def walker(step):
    w, h = 32, 48
    cv = Canvas(w, h)
    swing = [0, 3, 0, -3][step]
    bob = [0, 1, 0, 1][step]
    # legs
    for leg, dx in ((0, swing), (1, -swing)):
        x0 = 12 + 5 * leg + dx // 2
        for y in range(30, 44):
            cv.rect(x0, y, x0 + 4, y + 1, c(6, 7 - leg * 2 + (1 if y < 34 else 0)))
        cv.rect(x0 - 1 + (1 if dx > 0 else 0), 43, x0 + 5, 47, c(15, 5 - leg))
    # body
    for y in range(16 + bob, 31):
        for x in range(9, 23):
            cv.put(x, y, c(5, 10 - abs(x - 13) // 2 - (y - 16) // 6))
    cv.rect(9, 28 + bob, 23, 30 + bob, c(7, 9))
    cv.rect(15, 28 + bob, 17, 30 + bob, c(7, 14))
    # arms swing against the legs
    for arm, dy in ((0, -swing), (1, swing)):
        x0 = 5 if arm == 0 else 23
        cv.rect(x0, 17 + bob + max(0, dy // 2), x0 + 4, 27 + bob + dy // 2, c(5, 6 + 2 * arm))
        cv.rect(x0, 27 + bob + dy // 2, x0 + 4, 30 + bob + dy // 2, c(4, 9))
    # head
    cv.disc(16, 9 + bob, 6.5, lambda x, y, d: c(4, 12 - int(d) // 2 - (x > 17)))
    cv.rect(10, 2 + bob, 23, 6 + bob, c(15, 7))
    cv.put(18, 9 + bob, c(0, 2))
    cv.put(14, 9 + bob, c(0, 2))
    # a dark outline round everything
    out = Canvas(w, h)
    out.px[:] = cv.px
    for y in range(h):
        for x in range(w):
            if cv.get(x, y):
                continue
            if any(cv.get(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                out.put(x, y, c(0, 1))
    return w, h, out.px


# ---- ground tiles: 8 of 64 x 64 in one strip ----

def ground():
    w, h = 64 * 8, 64
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            t, lx = divmod(x, 64)
            n = noise(x, y)
            if t in (0, 1):      # grass, plain and with flowers
                v = c(1, 6 + n % 4 - (n > 240) * 2)
                if t == 1 and noise(x // 3, y // 3, 7) > 246:
                    v = c(13 if (x // 3) % 2 else 7, 12)
            elif t == 2:         # earth path
                v = c(2, 7 + n % 3 - (n > 230) * 3)
            elif t == 3:         # stone slabs
                slab = (lx // 32 + y // 16) % 2
                v = c(3, 9 - slab + n % 2)
                if lx % 32 in (0, 31) or y % 16 == 0:
                    v = c(3, 4)
            elif t == 4:         # water with ripples
                v = c(9, 6 + int(2 * math.sin((lx + 2 * y) / 5.0)) + n % 2)
            elif t == 5:         # sand
                v = c(12, 8 + n % 3)
            elif t == 6:         # wooden planks
                v = c(15, 8 + (n % 2) - (y % 16 in (0, 15)) * 4 + (lx % 32 == 0) * -3)
            else:                # a rock on nothing: the bottom blocks only, the top left clear
                v = 0
            cv.put(x, y, v)
    # the rock: a lit boulder in the lower half of tile 7, so its upper blocks stay clear
    cv.disc(7 * 64 + 32, 48, 15,
            lambda x, y, d: c(3, 11 - int(d) // 3 - (x - 7 * 64 - 32 + y - 48 > 6) * 3))
    return w, h, cv.px


# ---- the banner: 468 x 60 ----

FONT = {
    "A": "01110100011000111111100011000110001", "B": "11110100011111010001100011000111110",
    "C": "01111100001000010000100001000001111", "D": "11110100011000110001100011000111110",
    "E": "11111100001111010000100001000011111", "G": "01111100001011110001100011000101111",
    "H": "10001100011111110001100011000110001", "I": "01110001000010000100001000010001110",
    "K": "10001100101110010010100011000110001", "L": "10000100001000010000100001000011111",
    "M": "10001110111010110001100011000110001", "N": "10001110011010110011100011000110001",
    "O": "01110100011000110001100011000101110", "P": "11110100011111010000100001000010000",
    "R": "11110100011111010100100101000110001", "S": "01111100000111000001000011000111110",
    "T": "11111001000010000100001000010000100", "U": "10001100011000110001100011000101110",
    "V": "10001100011000110001010100101000100", "W": "10001100011000110101101011101110001",
    "Y": "10001010100010000100001000010000100", "!": "00100001000010000100001000000000100",
    " ": "0" * 35,
}


def banner():
    w, h = 468, 60
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            cv.put(x, y, c(14, 4 + (y * 8) // h + ((x + y) // 12) % 2))
    cv.rect(0, 0, w, 3, c(7, 13))
    cv.rect(0, h - 3, w, h, c(7, 13))
    cv.rect(0, 0, 3, h, c(7, 13))
    cv.rect(w - 3, 0, w, h, c(7, 13))
    text = "VISIT THE HARBOUR MARKET!"
    scale = 3
    x0 = (w - len(text) * 6 * scale) // 2
    for i, ch in enumerate(text):
        bits = FONT[ch]
        for r in range(7):
            for k in range(5):
                if bits[r * 5 + k] == "1":
                    px, py = x0 + (i * 6 + k) * scale, 20 + r * scale
                    cv.rect(px + 2, py + 2, px + scale + 2, py + scale + 2, c(0, 2))
                    cv.rect(px, py, px + scale, py + scale, c(7, 11 + r // 3))
    for k in range(3):   # three coins on each side
        cv.disc(22 + 16 * k, 30, 6, lambda x, y, d: c(7, 14 - int(d)))
        cv.disc(w - 22 - 16 * k, 30, 6, lambda x, y, d: c(7, 14 - int(d)))
    return w, h, cv.px


# ---- the corner movie: 160 x 120, 24 frames, a boat on a bay; its own palette per frame ----

def movie_frames(count=24):
    w, h = 160, 120
    frames = []
    for f in range(count):
        cv = Canvas(w, h)
        t = f / count
        for y in range(70):
            cv.rect(0, y, w, y + 1, 1 + y * 30 // 70)                 # sky 1..31
        sx, sy = 30 + 100 * t, 40 - 25 * math.sin(math.pi * t)
        cv.disc(sx, sy, 10, lambda x, y, d: 40 + int(d) // 3)          # sun 40..43
        for y in range(70, h):
            for x in range(w):
                wave = int(3 * math.sin((x + 6 * f) / 9.0 + y / 3.0))
                cv.put(x, y, 50 + min(20, (y - 70) * 20 // 50 + wave + 2))  # sea 50..72
        bx = int(-30 + (w + 60) * t)
        bob = int(2 * math.sin(f))
        cv.rect(bx, 84 + bob, bx + 34, 92 + bob, 80)                  # hull
        cv.rect(bx + 4, 92 + bob, bx + 30, 95 + bob, 81)
        cv.rect(bx + 16, 58 + bob, bx + 18, 84 + bob, 82)             # mast
        for y in range(60, 82):
            cv.rect(bx + 18, y + bob, bx + 18 + (y - 58) // 2, y + 1 + bob, 83)  # sail
        dusk = f * 3
        pal = [(0, 0, 0)] * 256
        for i in range(1, 32):
            pal[i] = (max(0, 90 + i * 3 - dusk), max(0, 140 + i * 2 - dusk), max(0, 235 - dusk // 2))
        for i in range(4):
            pal[40 + i] = (255, 230 - 20 * i, max(0, 120 - 30 * i - dusk))
        for i in range(23):
            pal[50 + i] = (20, max(0, 80 + i * 3 - dusk), max(0, 150 + i * 3 - dusk))
        pal[80], pal[81], pal[82], pal[83] = (120, 60, 30), (80, 40, 20), (60, 40, 20), (240, 235, 220)
        frames.append((bytes(cv.px), pal))
    return w, h, frames


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_art.py OUTDIR SPRITECONV SMKENC")
    out, spriteconv, smkenc = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        cels = []
        for step in range(4):
            w, h, px = walker(step)
            cels.append(os.path.join(tmp, "walker_%d.png" % step))
            write_png(cels[-1], w, h, px, PALETTE)
        subprocess.run([spriteconv, "sprite", "-o", os.path.join(out, "walker.vqs")] + cels,
                       check=True)
        w, h, px = ground()
        write_png(os.path.join(tmp, "ground.png"), w, h, px, PALETTE)
        subprocess.run([spriteconv, "tiles", "-o", os.path.join(out, "town.vqt"),
                        os.path.join(tmp, "ground.png")], check=True)
        w, h, px = banner()
        write_bmp(os.path.join(out, "banner.bmp"), w, h, px, PALETTE)
        w, h, frames = movie_frames()
        paths = []
        for i, (px, pal) in enumerate(frames):
            paths.append(os.path.join(tmp, "m%03d.png" % i))
            write_png(paths[-1], w, h, px, pal, clear=False)
        subprocess.run([smkenc, "-4", "--ms", "80", "--key", "12", "-o",
                        os.path.join(out, "harbour.smk")] + paths, check=True)


if __name__ == "__main__":
    main()
