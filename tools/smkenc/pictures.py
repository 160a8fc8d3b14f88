#!/usr/bin/env python3
"""Picture sequences drawn here for smkenc: the test scenes and the 640 x 480 demo movie.

    pictures.py demo SMKENC OUT.smk     draws the demo's pictures and encodes them

Every picture is a (pixels, palette) pair: pixels a bytes object of width x height indexes,
top row first; palette a list of (r, g, b) tuples."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

SCALE6 = bytes.fromhex(
    "0004080C1014181C2024282C3034383C"
    "4145494D5155595D6165696D7175797D"
    "82868A8E92969A9EA2A6AAAEB2B6BABE"
    "C3C7CBCFD3D7DBDFE3E7EBEFF3F7FBFF")


def quantized(value):
    """The 8-bit value the movie shows for an input value: the nearest the 6-bit table has."""
    return min(SCALE6, key=lambda v: (abs(v - value), v))


def write_png(path, width, height, pixels, palette):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    # Rotate through the row filters so that the reader's unfiltering is exercised too.
    rows = []
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        up = pixels[(y - 1) * width:y * width] if y else bytes(width)
        kind = y % 3
        if kind == 1:    # Sub
            row = bytes((row[x] - (row[x - 1] if x else 0)) & 255 for x in range(width))
        elif kind == 2:  # Up
            row = bytes((row[x] - up[x]) & 255 for x in range(width))
        rows.append(bytes([kind]) + row)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(b"".join(rows)))
    out += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def rle8(width, height, pixels):
    """Bottom-up RLE8: repeats as runs, the rest as literal runs (at least 3 bytes)."""
    out = bytearray()
    for y in reversed(range(height)):
        row = pixels[y * width:(y + 1) * width]
        x = 0
        while x < width:
            n = 1
            while x + n < width and n < 255 and row[x + n] == row[x]:
                n += 1
            if n >= 2 or width - x < 3:
                out += bytes((n, row[x]))
                x += n
                continue
            n = 3
            while x + n < width and n < 255 and row[x + n] != row[x + n - 1]:
                n += 1
            out += bytes((0, n)) + row[x:x + n] + (b"\0" if n & 1 else b"")
            x += n
        out += b"\0\0"
    return bytes(out[:-2]) + b"\0\1"


def write_bmp(path, width, height, pixels, palette, top_down=False, rle=False):
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    if rle:
        data = rle8(width, height, pixels)
    else:
        stride = (width + 3) & ~3
        order = range(height) if top_down else reversed(range(height))
        data = b"".join(pixels[y * width:(y + 1) * width] + b"\0" * (stride - width) for y in order)
    off = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 8,
                       1 if rle else 0, len(data), 2835, 2835, len(palette), 0)
    with open(path, "wb") as f:
        f.write(header + info + table + data)


class Canvas:
    def __init__(self, width, height, fill=0):
        self.width, self.height = width, height
        self.px = bytearray([fill]) * (width * height)

    def rect(self, x, y, w, h, colour):
        x0, x1 = max(0, x), min(self.width, x + w)
        for yy in range(max(0, y), min(self.height, y + h)):
            self.px[yy * self.width + x0:yy * self.width + x1] = bytes([colour]) * max(0, x1 - x0)

    def block(self, bx, by, cells):
        """Sets the 4 x 4 block (bx, by) from 16 indexes, row by row."""
        for r in range(4):
            at = (by * 4 + r) * self.width + bx * 4
            self.px[at:at + 4] = bytes(cells[4 * r:4 * r + 4])


def random_palette(rng, entries=256):
    return [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(entries)]


def block_scene():
    """160 x 128 (40 x 32 blocks): frames that need every block type and sub-type, palette
    changes by single entries and by moved runs, a frame of nothing but unchanged blocks and
    one of a single colour (runs past the table's long lengths), and noise."""
    rng = random.Random(9)
    w, h = 160, 128
    bw = w // 4
    palette = random_palette(rng)
    palette[7] = (2, 130, 253)     # values half-way between two 6-bit steps
    c = Canvas(w, h, 1)
    mono = [rng.randrange(1 << 16) for _ in range(3)]
    for bx in range(bw):
        for by in range(0, 4):     # solid, colours changing in runs of 1 to 5 blocks
            c.block(bx, by, [10 + (bx // (1 + by))] * 16)
        for by in range(4, 8):     # mono: a few repeating maps and colour pairs
            bits = mono[(bx // 3) % 3] if by != 6 else rng.randrange(1 << 16)
            a, b = (20, 21) if bx % 2 else (22, 40 + by)
            c.block(bx, by, [b if bits >> i & 1 else a for i in range(16)])
        for by in range(8, 12):    # full: anything
            c.block(bx, by, [rng.randrange(256) for _ in range(16)])
        for by in range(12, 16):   # 2 x 2 squares (double)
            q = [60, 61, 62, 63] if bx % 4 == 0 else [rng.randrange(256) for _ in range(4)]
            q[3] = q[0] ^ 1 if q[3] in q[:3] else q[3]
            c.block(bx, by, [q[(r // 2) * 2 + col // 2] for r in range(4) for col in range(4)])
        for by in range(16, 20):   # doubled rows (half)
            # neighbours that repeat a block repeat its values: they come from the cache
            top = [70, 71, 70, 71] if bx % 5 < 2 else [rng.randrange(256) for _ in range(4)]
            bottom = [74, 75, 74, 75] if bx % 5 < 2 else [rng.randrange(256) for _ in range(4)]
            c.block(bx, by, top + top + bottom + bottom)
    # block rows 20 to 31 stay colour 1: one long solid run
    frames = [(bytes(c.px), list(palette))]

    # 1: a moving box and changed mono blocks; palette entries changed and a run moved
    c.rect(36, 90, 40, 24, 5)
    c.block(3, 5, [30] * 8 + [31] * 8)
    p1 = list(palette)
    p1[3] = (255, 0, 0)
    p1[100:140] = palette[180:220]
    p1[200] = (1, 2, 3)
    frames.append((bytes(c.px), p1))
    # 2: the same pixels, only the palette changes: every block unchanged
    p2 = list(p1)
    p2[10:30] = p1[11:31]
    frames.append((bytes(c.px), p2))
    # 3: one colour everywhere
    frames.append((bytes([200]) * (w * h), p2))
    # 4: noise and a new palette
    frames.append((bytes(rng.randrange(256) for _ in range(w * h)), random_palette(rng)))
    # 5: back to the first frame's content, partly
    px = bytearray(frames[0][0])
    px[:w * 40] = frames[4][0][:w * 40]
    frames.append((bytes(px), palette))
    return w, h, frames


def short_palette_scene():
    """64 x 32 pictures with a 16-entry palette, as BMP colour tables often are."""
    rng = random.Random(4)
    w, h = 64, 32
    frames = []
    palette = random_palette(rng, 16)
    for f in range(4):
        c = Canvas(w, h, 0)
        c.rect(4 * f, 8, 20, 12, 3 + f)
        c.rect(30, 4 + 2 * f, 6, 6, 9)
        for i in range(60):
            c.px[rng.randrange(w * h)] = rng.randrange(16)
        pal = list(palette)
        pal[f] = (255 - 40 * f, 40 * f, 128)
        frames.append((bytes(c.px), pal))
    return w, h, frames


def still_scene():
    """320 x 240 (4800 blocks): a picture, the same again and one colour everywhere, so that the
    runs need every long length of the table (2048, 1024, 512, 256, 128)."""
    w, h = 320, 240
    c = Canvas(w, h, 3)
    c.rect(100, 60, 44, 36, 4)
    palette = [(i, 255 - i, (7 * i) & 255) for i in range(256)]
    return w, h, [(bytes(c.px), palette), (bytes(c.px), palette), (bytes([4]) * (w * h), palette),
                  (bytes([4]) * (w * 236) + bytes([5]) * (w * 4), palette)]


def skewed_scene(count=3):
    """1024 x 1024 full blocks whose pixel pairs occur with Fibonacci frequencies: the plain
    Huffman code of such values is deeper than the encoder lets codes grow."""
    rng = random.Random(2)
    w, h = 1024, 1024
    fib = [1, 1]
    while len(fib) < 40:
        fib.append(fib[-1] + fib[-2])
    need = count * w * h // 2
    values = []
    for i in range(40):
        values += [i] * fib[i]
        if len(values) >= need:
            break
    values = values[:need]
    rng.shuffle(values)
    pairs = [((i * 7) % 256, (i * 13 + 1) % 256) for i in range(40)]
    frames = []
    k = 0
    for f in range(count):
        px = bytearray(w * h)
        for at in range(0, w * h, 2):
            px[at:at + 2] = bytes(pairs[values[k]])
            k += 1
        frames.append((bytes(px), [(i, i, i) for i in range(256)]))
    return w, h, frames


def demo_scene(count=36):
    """640 x 480: a gradient sky, a sun crossing it, stripes scrolling along the ground and a
    palette that darkens towards dusk, changing every few frames."""
    w, h = 640, 480
    frames = []
    for f in range(count):
        c = Canvas(w, h, 0)
        for y in range(300):
            c.rect(0, y, w, 1, 1 + y * 100 // 300)          # sky bands, indexes 1..100
        for y in range(300, h):                                # ground stripes, 101..131
            row = bytes(101 + ((x + 8 * f + (y - 300) // 4) // 16) % 31 for x in range(w))
            c.px[y * w:(y + 1) * w] = row
        sx, sy = 40 + 16 * f, 60 + abs(f - count // 2) * 4
        for dy in range(-40, 41):
            half = int((1600 - dy * dy) ** 0.5)
            c.rect(sx - half, sy + dy, 2 * half, 1, 140 + (abs(dy) // 8))  # sun, 140..145
        c.rect(500 - 6 * f, 380, 64, 48, 150)                  # a box driving left
        dusk = (f // 4) * 12
        palette = [(0, 0, 0)] * 256
        for i in range(1, 101):
            palette[i] = (max(0, 60 + i - dusk), max(0, 120 + i - dusk), max(0, 255 - dusk))
        for i in range(31):
            g = 80 + (i % 2) * 60
            palette[101 + i] = (max(0, 40 - dusk // 2), max(0, g - dusk), 30)
        for i in range(6):
            palette[140 + i] = (255, max(0, 240 - 20 * i - dusk), max(0, 80 - dusk))
        palette[150] = (200, 30, 30)
        frames.append((bytes(c.px), palette))
    return w, h, frames


def write_sequence(folder, width, height, frames, kind="png"):
    paths = []
    for i, (px, pal) in enumerate(frames):
        path = os.path.join(folder, "f%03d.%s" % (i, "png" if kind == "png" else "bmp"))
        if kind == "png":
            write_png(path, width, height, px, pal)
        else:
            # alternate the BMP layouts: bottom-up, top-down, RLE8
            write_bmp(path, width, height, px, pal, top_down=i % 3 == 1, rle=i % 3 == 2)
        paths.append(path)
    return paths


def main():
    if len(sys.argv) != 4 or sys.argv[1] != "demo":
        sys.exit("usage: pictures.py demo SMKENC OUT.smk")
    smkenc, out = sys.argv[2:4]
    width, height, frames = demo_scene()
    with tempfile.TemporaryDirectory() as folder:
        paths = write_sequence(folder, width, height, frames)
        subprocess.run([smkenc, "-4", "--ms", "66", "--key", "12", "--ring", "-o", out] + paths,
                       check=True)


if __name__ == "__main__":
    main()
