#!/usr/bin/env python3
"""The game scene refuses each bad input file with one line naming the file and the reason,
and exit code 1; it never crashes on one. Bad options get one line and exit code 2.

    bad_files.py EMULATOR DEMO      (run in the folder holding assets/; EMULATOR may be "")"""
import os
import shutil
import struct
import subprocess
import sys

emulator, demo = sys.argv[1], sys.argv[2]
ASSETS = "assets"
WORK = "bad-files"
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)


def good(name):
    with open(os.path.join(ASSETS, name), "rb") as f:
        return f.read()


def bmp(width, height, bits, compression=0, data_size=None):
    """A BMP header (and palette) with pixels of the size the header promises, or data_size."""
    stride = ((width * bits + 31) // 32) * 4
    table = bytes(1024) if bits <= 8 else b""
    pixels = bytes(stride * abs(height) if data_size is None else data_size)
    offset = 54 + len(table)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels),
                        0, 0, 0, 0) + table + pixels)


movie = good("harbour.smk")
sprite = good("walker.vqs")
tiles = good("town.vqt")


def run_demo(args):
    """The demo's exit code and standard error. Output goes through files, not pipes: helper
    processes that Wine starts may hold a pipe open for seconds after the program ended."""
    with open(WORK + "/stdout.txt", "w+") as out, open(WORK + "/stderr.txt", "w+") as err:
        code = subprocess.run(command + args, stdout=out, stderr=err, timeout=60).returncode
        err.seek(0)
        return code, err.read()


def patched(data, offset, value):
    return data[:offset] + struct.pack("<I", value) + data[offset + 4:]


# (option, file contents or None for a missing file, words the reason must contain)
CASES = [
    ("--sprite", None, "cannot open"),
    ("--sprite", b"", "empty"),
    ("--sprite", b"not a sprite at all", "not a sprite file"),
    ("--sprite", sprite[:len(sprite) // 2], "not a sprite file"),
    ("--sprite", tiles, "not a sprite file"),
    ("--tiles", None, "cannot open"),
    ("--tiles", sprite, "not a tile file"),
    ("--tiles", tiles[:100], "not a tile file"),
    ("--banner", None, "cannot open"),
    ("--banner", b"GIF89a" + bytes(100), "not a BMP"),
    ("--banner", bmp(100, 60, 8), "is 100 x 60"),
    ("--banner", bmp(468, 61, 8), "is 468 x 61"),
    ("--banner", bmp(468, 60, 24), "24 bits per pixel"),
    ("--banner", bmp(468, 60, 8)[:5000], "truncated"),
    ("--banner", bmp(468, 60, 8, compression=3), "compressed"),
    ("--movie", None, "cannot open"),
    ("--movie", b"RIFF" + bytes(200), "not a Smacker movie"),
    ("--movie", movie[:50], "not a Smacker movie"),
    ("--movie", movie[:len(movie) - 1000], "truncated"),
    ("--movie", movie[:110], "truncated"),
    ("--movie", patched(movie, 4, 4000), "is 4000 x"),
    ("--movie", patched(movie, 8, 0), "x 0"),
    ("--movie", patched(movie, 12, 0), "has 0 frames"),
    ("--movie", patched(movie, 12, 0x7FFFFFFF), "frames"),
]

failures = []
command = ([emulator] if emulator else []) + [demo, "--frames", "3", "--out", WORK + "/out"]
for i, (option, contents, reason) in enumerate(CASES):
    path = "%s/case%02d%s" % (WORK, i, option.replace("--", "."))
    if contents is not None:
        with open(path, "wb") as f:
            f.write(contents)
    try:
        code, stderr = run_demo([option, path])
    except subprocess.TimeoutExpired:
        failures.append("%s %s: no answer within 60 s" % (option, path))
        continue
    lines = [line for line in stderr.replace("\r", "").splitlines() if line.strip()]
    what = "%s %s (%s)" % (option, path, reason)
    if code != 1:
        failures.append("%s: exit code %d, not 1\n%s" % (what, code, stderr))
    elif len(lines) != 1:
        failures.append("%s: %d lines on standard error, not 1:\n%s" % (what, len(lines), stderr))
    elif path not in lines[0] or reason not in lines[0]:
        failures.append("%s: the line does not name the file and the reason: %s" % (what, lines[0]))
    elif os.path.exists(WORK + "/out/contact-sheet.png"):
        failures.append("%s: the scene ran anyway" % what)

# Options the demo cannot use: exit code 2 and one line naming the option's value.
OPTIONS = [
    (["--capture", "0"], "0"),
    (["--capture", "4"], "4"),          # past --frames 3
    (["--capture", "3-1"], "3-1"),
    (["--capture", "1-3/0"], "1-3/0"),
    (["--capture", "1,,2"], "1,,2"),
    (["--frames", "0"], "0"),
    (["--frames", "12x"], "12x"),
    (["--mode", "one"], "one"),
    (["--scene", "castle"], "castle"),
    (["--bogus", "1"], "--bogus"),
    (["--movie"], "--movie"),
]
for extra, named in OPTIONS:
    code, stderr = run_demo(extra)
    lines = [line for line in stderr.replace("\r", "").splitlines() if line.strip()]
    if code != 2 or len(lines) != 1 or named not in lines[0]:
        failures.append("%s: exit code %d, standard error:\n%s" % (" ".join(extra), code, stderr))

if failures:
    sys.exit("\n".join(failures))
print("%d bad files and %d bad options refused with one line each" % (len(CASES), len(OPTIONS)))
