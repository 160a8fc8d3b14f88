#!/usr/bin/env python3
"""spriteconv accepts a sound indexed picture and refuses broken ones with a clear message.

    test_refusals.py SPRITECONV WORKDIR"""
import os
import struct
import subprocess
import sys
import zlib

PALETTE = [(0, 0, 0), (200, 40, 40), (40, 200, 40), (40, 40, 200)]


def png(width, height, rows, colour_type=3, palette=PALETTE, channels=1):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(raw))
    out += chunk(b"IEND", b"")
    return out


def indexed(width, height, value=1, palette=PALETTE):
    return png(width, height, [[value] * width for _ in range(height)], palette=palette)


def bmp(width, height, value, entries=len(PALETTE), rows=None):
    """An 8-bit BMP; rows are given top first and stored bottom-up, as BMP keeps them."""
    stride = (width + 3) & ~3
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE[:entries])
    rows = rows or [[value] * width for _ in range(height)]
    pixels = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(rows))
    off = 14 + 40 + len(table)
    header = b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835,
                       entries, 0)
    return header + info + table + pixels


def main():
    conv, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    good = indexed(8, 8)
    long_chunk = bytearray(good)
    long_chunk[8:12] = struct.pack(">I", 0x7FFFFFF0)  # IHDR claims far more than the file has
    cases = [
        # name, file bytes, mode and options, expected exit 0?, text the message must hold
        ("sound sprite", good, ["sprite"], True, ""),
        ("sound tiles", indexed(64, 64), ["tiles"], True, ""),
        ("no palette", png(4, 4, [[9, 9, 9] * 4] * 4, colour_type=2, palette=None),
         ["sprite"], False, "no palette"),
        ("shared colour", indexed(4, 4, 2, PALETTE + [PALETTE[2]]), ["sprite"], False,
         "share its colour"),
        ("sound BMP", bmp(6, 3, 2), ["sprite"], True, ""),
        ("index past the palette", indexed(4, 4, 9), ["sprite"], False, "past the end"),
        ("BMP index past the table", bmp(6, 3, 9), ["sprite"], False, "past the end"),
        ("truncated", good[: len(good) // 2], ["sprite"], False, ""),
        ("chunk past the end", bytes(long_chunk), ["sprite"], False, "past the end"),
        ("not a picture", b"hello, world\n", ["sprite"], False, "not a PNG or BMP"),
        ("empty file", b"", ["sprite"], False, ""),
        ("tile side not a multiple of 32", indexed(64, 64), ["tiles", "-t", "48x48"], False,
         "multiples of 32"),
        ("cel too wide", indexed(2049, 1), ["sprite"], False, "at most 2048"),
    ]
    faults = 0
    for i, (name, data, args, ok, text) in enumerate(cases):
        src = os.path.join(work, f"case{i}.png")
        dst = os.path.join(work, f"case{i}.out")
        with open(src, "wb") as f:
            f.write(data)
        if os.path.exists(dst):
            os.remove(dst)
        run = subprocess.run([conv, args[0], *args[1:], "-o", dst, src], capture_output=True,
                             text=True, timeout=60)
        wrote = os.path.exists(dst) and os.path.getsize(dst) > 0
        if ok:
            good_run = run.returncode == 0 and wrote
        else:
            good_run = (run.returncode != 0 and not wrote and run.stderr.startswith("spriteconv: ")
                        and text in run.stderr and len(run.stderr.splitlines()) == 1)
        print(f"{'ok  ' if good_run else 'FAIL'} {name}: exit {run.returncode} "
              f"{run.stderr.strip()}")
        faults += not good_run
    # The same picture as PNG and as BMP converts to the same file.
    rows = [[(x * 3 + y) % 4 for x in range(7)] for y in range(5)]
    outputs = []
    for name, data in (("same.png", png(7, 5, rows)), ("same.bmp", bmp(7, 5, 0, rows=rows))):
        src, dst = os.path.join(work, name), os.path.join(work, name + ".vqs")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run([conv, "sprite", "-o", dst, src], check=True, timeout=60)
        with open(dst, "rb") as f:
            outputs.append(f.read())
    same = outputs[0] == outputs[1]
    print(f"{'ok  ' if same else 'FAIL'} PNG and BMP of one picture give one file")
    faults += not same
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
