#!/usr/bin/env python3
"""The native driver library exports the four entry points by name, and nothing else."""
import subprocess
import sys

WANTED = {"gdiGetDriverFunctions", "gdiGetPalette", "gdiGetBackBuffer", "gdiGetHostCallbacks"}


def main():
    nm, library = sys.argv[1:3]
    out = subprocess.run([nm, "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    names = {line.split()[-1] for line in out.splitlines() if line.strip()}
    print("exports:", sorted(names))
    missing, extra = WANTED - names, names - WANTED
    for name in sorted(missing):
        print("FAIL: missing", name)
    for name in sorted(extra):
        print("FAIL: unexpected", name)
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
