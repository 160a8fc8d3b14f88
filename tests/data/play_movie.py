#!/usr/bin/env python3
"""Draws the pictures of tests/data/play64.smk and encodes them with smkenc.

    play_movie.py SMKENC OUT.smk

64 x 48, 12 frames of 10 ms (SMK4): boxes that move every frame over a still background, so
each frame differs from the one before and many blocks stay unchanged; the palette changes at
frames 4 and 8. Every colour lies on the movie's 6-bit scale, so the movie shows exactly the
colours drawn, and no two used entries share a colour."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "smkenc"))
import pictures  # noqa: E402

WIDTH, HEIGHT, FRAMES = 64, 48, 12
USED = 24


def phase_palette(phase):
    """Entries 0 to USED-1 distinct within the phase and from the other phases'; black after."""
    s = pictures.SCALE6
    palette = [(0, 0, 0)] * 256
    for i in range(USED):
        palette[i] = (s[(i * 5 + 21 * phase) % 64], s[(i * 11 + 7 * phase + 3) % 64],
                      s[(phase * 20 + i * 2 + 1) % 64])
    return palette


def frames():
    out = []
    for f in range(FRAMES):
        c = pictures.Canvas(WIDTH, HEIGHT, 1)
        for y in range(0, HEIGHT, 8):            # still stripes
            c.rect(0, y, WIDTH, 4, 2 + (y // 8) % 4)
        c.rect(3 * f, 10, 12, 9, 8 + f % 5)      # a box moving right
        c.rect(50 - 2 * f, 28 + f % 3, 10, 10, 14 + f % 7)
        c.px[f * 37 % (WIDTH * HEIGHT)] = 23     # one stray pixel
        phase = 0 if f < 4 else 1 if f < 8 else 2
        out.append((bytes(c.px), phase_palette(phase)))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: play_movie.py SMKENC OUT.smk")
    smkenc, target = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder:
        paths = pictures.write_sequence(folder, WIDTH, HEIGHT, frames())
        subprocess.run([smkenc, "-4", "--ms", "10", "-o", target] + paths, check=True)


if __name__ == "__main__":
    main()
