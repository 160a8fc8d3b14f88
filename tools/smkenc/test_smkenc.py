#!/usr/bin/env python3
"""smkenc's movies decode to exactly the pictures they were made from, and bad input is refused.

    test_smkenc.py movies SMKENC WORKDIR --ffmpeg FFMPEG [--smkdump SMKDUMP]
    test_smkenc.py refusals SMKENC WORKDIR

movies: each scene is encoded, decoded by FFmpeg to raw frames (per frame the indexes, then
256 palette entries as B, G, R, A) and compared byte for byte with the pictures and their
palettes as the movie stores them (6-bit values scaled back). The encoder's --stats line must
show that the scene used what it is there to cover, so a scene cannot pass by taking an easy
path. With --smkdump, our own decoder's dump must equal FFmpeg's byte for byte."""
import os
import random
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures as P  # noqa: E402

TIMEOUT = 30
LONGEST_CODE = 20  # what the encoder promises, and deep enough for 65536 + 3 leaves
BLOCK_TYPES = ["solid", "mono", "full", "void"]
PALETTE_FORMS = ["keep", "copy", "literal"]
CACHES = ["cache_mmap", "cache_mclr", "cache_full", "cache_type"]

# name, scene, version, picture files, options, counts that must be non-zero, counts that must
# be 0, the least length the longest run must have
MOVIES = [
    ("SMK4, every block type and sub-type, ring frame", P.block_scene, "-4", "png",
     ["--ring", "--ms", "50"], BLOCK_TYPES + ["double", "half"] + PALETTE_FORMS + CACHES, [], 1024),
    # Without sub-types the same squares and doubled rows must come out as plain full blocks.
    ("SMK2, every block type, ring frame, BMP pictures", P.block_scene, "-2", "bmp",
     ["--ring", "--rate10us", "6667"], BLOCK_TYPES + PALETTE_FORMS + CACHES, ["double", "half"],
     1024),
    ("SMK4, key frames, 16-entry palettes, BMP pictures", P.short_palette_scene, "-4", "bmp",
     ["--key", "2"], ["solid", "full", "void", "keep", "literal"], [], 1),
    ("SMK2, key frames and a ring", P.short_palette_scene, "-2", "png",
     ["--key", "3", "--ring", "--ms", "40"], ["solid", "full", "void", "keep", "literal"], [], 1),
    ("SMK2, runs of every long length", P.still_scene, "-2", "png", [],
     ["solid", "void", "literal", "cache_type"], ["mono", "full"], 2048),
    ("SMK2, values skewed past the longest code", P.skewed_scene, "-2", "png", [],
     ["full", "cache_full"], [], 1),
    # the demo movie's pictures and options (motion, dusk falling in palette steps)
    ("SMK4, 640 x 480 demo scene", P.demo_scene, "-4", "png",
     ["--ms", "66", "--key", "12", "--ring"],
     BLOCK_TYPES + ["double", "half", "keep", "literal"] + CACHES, [], 2048),
]


def run(args):
    try:
        return subprocess.run(args, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        sys.exit("FAIL: %s did not finish within %d s" % (args[0], TIMEOUT))


def expected_frame(width, height, pixels, palette):
    table = bytearray()
    for i in range(256):
        r, g, b = palette[i] if i < len(palette) else (0, 0, 0)
        table += bytes((P.quantized(b), P.quantized(g), P.quantized(r), 255))
    assert len(pixels) == width * height
    return bytes(pixels) + bytes(table)


def describe_difference(want, got, width, height):
    size = width * height + 1024
    if len(got) != len(want):
        return "%d bytes decoded, %d expected (%d frames of %d)" % (
            len(got), len(want), len(want) // size, size)
    for f in range(len(want) // size):
        w, g = want[f * size:(f + 1) * size], got[f * size:(f + 1) * size]
        for i in range(size):
            if w[i] != g[i]:
                if i < width * height:
                    return "frame %d: pixel (%d, %d) is %d, expected %d" % (
                        f, i % width, i // width, g[i], w[i])
                k = (i - width * height) // 4
                at = width * height + 4 * k
                return "frame %d: palette entry %d is %s, expected %s (B, G, R, A)" % (
                    f, k, g[at:at + 4].hex(), w[at:at + 4].hex())
    return None


def header_facts(path):
    """Frame count, ring flag and the key-frame bits of the frame-size table, read directly."""
    data = open(path, "rb").read()
    frames, rate, flags = struct.unpack_from("<Iii", data, 12)
    stored = frames + (flags & 1)
    sizes = struct.unpack_from("<%dI" % stored, data, 104)
    return frames, rate, flags, [s & 1 for s in sizes]


def check_movie(smkenc, work, decoders, case):
    name, scene, version, kind, options, used, unused, longest = case
    folder = os.path.join(work, "".join(c if c.isalnum() else "_" for c in name))
    os.makedirs(folder, exist_ok=True)
    width, height, frames = scene()
    paths = P.write_sequence(folder, width, height, frames, kind)
    movie = os.path.join(folder, "movie.smk")
    r = run([smkenc, version, "--stats"] + options + ["-o", movie] + paths)
    if r.returncode:
        return ["encoder failed: " + r.stderr.decode(errors="replace").strip()]
    stats = dict(kv.split("=") for kv in r.stdout.decode().split())
    errors = []
    errors += ["%s is 0: the scene does not cover it" % k for k in used if int(stats[k]) == 0]
    errors += ["%s is %s, expected 0" % (k, stats[k]) for k in unused if int(stats[k]) != 0]
    if int(stats["longest_code"]) > LONGEST_CODE:
        errors.append("a code of %s bits, longer than %d" % (stats["longest_code"], LONGEST_CODE))
    if int(stats["longest_run"]) < longest:
        errors.append("the longest run is %s blocks, expected %d" % (stats["longest_run"], longest))

    ring = "--ring" in options
    want = b"".join(expected_frame(width, height, px, pal) for px, pal in frames)
    if ring:  # the ring frame brings back the first picture
        want += expected_frame(width, height, *frames[0])

    n, rate, flags, keys = header_facts(movie)
    key_every = int(options[options.index("--key") + 1]) if "--key" in options else 0
    want_keys = [int(f == 0 or (key_every and f % key_every == 0)) for f in range(len(frames))]
    if n != len(frames) or bool(flags & 1) != ring or keys[:n] != want_keys or (ring and keys[n]):
        errors.append("header: %d frames, flags %d, key bits %s" % (n, flags, keys))

    ffmpeg = decoders["ffmpeg"]
    raw = os.path.join(folder, "ffmpeg.raw")
    r = run([ffmpeg, "-v", "error", "-y", "-i", movie, "-map", "0:v", "-f", "rawvideo",
             "-pix_fmt", "pal8", raw])
    if r.returncode:
        return errors + ["FFmpeg refused the movie: " + r.stderr.decode(errors="replace").strip()]
    got = open(raw, "rb").read()
    diff = describe_difference(want, got, width, height)
    if diff:
        errors.append("FFmpeg: " + diff)

    probe = shutil.which("ffprobe", path=os.path.dirname(ffmpeg)) or shutil.which("ffprobe")
    if probe:
        r = run([probe, "-v", "error", "-select_streams", "v", "-show_entries",
                 "stream=r_frame_rate", "-of", "csv=p=0", movie])
        num, den = (int(x) for x in r.stdout.decode().strip().split("/"))
        per_frame_us = 1000 * rate if rate > 0 else -10 * rate
        if num * per_frame_us != den * 1000000:
            errors.append("frame rate %d/%d, stored rate %d" % (num, den, rate))

    if "smkdump" in decoders:
        dump = os.path.join(folder, "smkdump.raw")
        r = run([decoders["smkdump"], "--ffmpeg", movie, dump])
        if r.returncode or not os.path.exists(dump):
            errors.append("smkdump failed: " + r.stderr.decode(errors="replace").strip())
        elif open(dump, "rb").read() != got:
            errors.append("smkdump differs from FFmpeg: " +
                          (describe_difference(got, open(dump, "rb").read(), width, height) or "?"))
    return errors


def movies(smkenc, work, argv):
    decoders = {}
    for i in range(0, len(argv), 2):
        decoders[argv[i].lstrip("-")] = argv[i + 1]
    failed = 0
    for case in MOVIES:
        errors = check_movie(smkenc, work, decoders, case)
        print("%s: %s" % ("FAIL" if errors else "ok", case[0]))
        for e in errors:
            print("    " + e)
        failed += bool(errors)
    return failed


def refusals(smkenc, work):
    os.makedirs(work, exist_ok=True)

    def at(name):
        return os.path.join(work, name)

    pal4 = [(0, 0, 0), (200, 40, 40), (40, 200, 40), (40, 40, 200)]
    P.write_png(at("good.png"), 8, 8, bytes([1] * 64), pal4)
    P.write_png(at("small.png"), 4, 4, bytes([1] * 16), pal4)
    P.write_png(at("odd.png"), 6, 4, bytes([1] * 24), pal4)
    P.write_png(at("past.png"), 4, 4, bytes([9] * 16), pal4)
    P.write_bmp(at("good.bmp"), 8, 4, bytes([2] * 32), pal4, top_down=True)
    P.write_bmp(at("past.bmp"), 8, 4, bytes([7] * 32), pal4, rle=True)
    good = open(at("good.png"), "rb").read()
    with open(at("truncated.png"), "wb") as f:
        f.write(good[:len(good) - 30])
    idat = good.index(b"IDAT")
    with open(at("damaged.png"), "wb") as f:
        f.write(good[:idat + 6] + b"\xff\xff\xff\xff" + good[idat + 10:])
    rgb = bytearray(good)
    rgb[25] = 2  # colour type: RGB
    with open(at("rgb.png"), "wb") as f:
        f.write(rgb)
    four = bytearray(good)
    four[24] = 4  # 4 bits per pixel
    with open(at("4bit.png"), "wb") as f:
        f.write(four)
    bmp24 = bytearray(open(at("good.bmp"), "rb").read())
    bmp24[28] = 24
    with open(at("24bit.bmp"), "wb") as f:
        f.write(bmp24)
    rle_over = bytearray(open(at("past.bmp"), "rb").read())
    off = struct.unpack_from("<I", rle_over, 10)[0]
    rle_over[off:off + 2] = b"\xff\x01"  # a run of 255 pixels in a row of 8
    with open(at("rle_over.bmp"), "wb") as f:
        f.write(rle_over)
    with open(at("text.png"), "w") as f:
        f.write("not a picture\n")

    out = at("out.smk")
    cases = [
        # name, arguments, refused?, the file the message names, text the message holds
        ("sound PNG", [at("good.png")], False, None, ""),
        ("sound top-down BMP", [at("good.bmp")], False, None, ""),
        ("missing file", [at("good.png"), at("nowhere.png")], True, "nowhere.png", "cannot open"),
        ("not a picture", [at("text.png")], True, "text.png", "not a PNG or BMP"),
        ("RGB PNG", [at("rgb.png")], True, "rgb.png", "not an 8-bit indexed"),
        ("4-bit PNG", [at("4bit.png")], True, "4bit.png", "not an 8-bit indexed"),
        ("24-bit BMP", [at("24bit.bmp")], True, "24bit.bmp", "not an 8-bit indexed"),
        ("truncated PNG", [at("truncated.png")], True, "truncated.png", "PNG"),
        ("damaged pixel data", [at("damaged.png")], True, "damaged.png", "PNG"),
        ("RLE8 run past the row", [at("rle_over.bmp")], True, "rle_over.bmp", "RLE8"),
        ("index past the palette", [at("past.png")], True, "past.png", "past the end"),
        ("RLE8 index past the palette", [at("past.bmp")], True, "past.bmp", "past the end"),
        ("width not a multiple of 4", [at("odd.png")], True, "odd.png", "multiples of 4"),
        ("sizes differ", [at("good.png"), at("small.png")], True, "small.png", "the first one"),
        ("no pictures", [], True, None, "no pictures"),
        ("frame rate 0", ["--ms", "0", at("good.png")], True, None, "--ms"),
        ("negative rate", ["--rate10us", "-5", at("good.png")], True, None, "--rate10us"),
    ]
    failed = 0
    for name, args, refused, named, text in cases:
        if os.path.exists(out):
            os.remove(out)
        r = run([smkenc, "-o", out] + args)
        err = r.stderr.decode(errors="replace")
        problems = []
        if refused:
            if r.returncode != 1:
                problems.append("exit code %d, expected 1" % r.returncode)
            if err.count("\n") != 1 or text not in err or (named and named not in err):
                problems.append("message %r should be one line naming %s and saying %r" %
                                (err, named, text))
            if os.path.exists(out):
                problems.append("an output file was written")
        elif r.returncode or not os.path.exists(out):
            problems.append("refused: %r" % err)
        print("%s: %s" % ("FAIL" if problems else "ok", name))
        for p in problems:
            print("    " + p)
        failed += bool(problems)

    # Damaged copies of sound pictures: every one is encoded or refused in one line, never a
    # crash (a signal, or a sanitizer's report and exit code).
    rng = random.Random(5)
    crashes = []
    for source in ("good.png", "good.bmp", "past.bmp"):
        data = open(at(source), "rb").read()
        for i in range(120):
            bad = bytearray(data)
            for _ in range(rng.randrange(1, 6)):
                bad[rng.randrange(len(bad))] = rng.randrange(256)
            if i % 4 == 0:
                bad = bad[:rng.randrange(len(bad))]
            with open(at("damaged"), "wb") as f:
                f.write(bad)
            r = run([smkenc, "-o", out, at("damaged")])
            if r.returncode not in (0, 1) or r.stderr.count(b"\n") > 1:
                crashes.append("%s #%d: exit %d, %r" % (source, i, r.returncode, r.stderr[-300:]))
    print("%s: damaged pictures" % ("FAIL" if crashes else "ok"))
    for c in crashes[:5]:
        print("    " + c)
    return failed + bool(crashes)


def main():
    mode, smkenc, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    failed = movies(smkenc, work, sys.argv[4:]) if mode == "movies" else refusals(smkenc, work)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
