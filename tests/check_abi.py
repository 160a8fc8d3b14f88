#!/usr/bin/env python3
"""Compares a DLL's export and import tables (objdump -p) with the expected interface."""
import re
import subprocess
import sys


def parse_objdump(text):
    exports, imports, dll = [], {}, None
    in_exports = False
    for line in text.splitlines():
        if line.startswith("Export Address Table -- Ordinal Base"):
            in_exports = True
            continue
        if in_exports:
            m = re.match(r"\s*\[\s*\d+\]\s+\+base\[\s*(\d+)\]\s+([0-9a-f]+)\s+Export RVA", line)
            if m:
                exports.append(int(m.group(1)))
                continue
            if line.strip() and not line.startswith("\t["):
                in_exports = False
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1)
            imports.setdefault(dll, set())
            continue
        if dll:
            # Entry rows: tab, hint-name address, tab, hint or ordinal, name or <none>.
            m = re.match(r"^\t[0-9a-f]+\t\s*(\d+)\s+(\S+)", line)
            if m:
                imports[dll].add(m.group(1) if m.group(2) == "<none>" else m.group(2))
    names = re.search(r"\[Ordinal/Name Pointer\] Table\n((?:\t\[.*\n)*)", text)
    named = names.group(1).strip().splitlines() if names else []
    return exports, named, imports


def main():
    objdump, dll, expected_path = sys.argv[1:4]
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                          text=True).stdout
    exports, named, imports = parse_objdump(text)
    want_exports, system, outside = [], set(), {}
    for line in open(expected_path):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "export":
            want_exports.append(int(words[1]))
        elif words[0] == "system":
            system.update(w.lower() for w in words[1:])
        elif words[0] == "import":
            outside[words[1].lower()] = (words[2], set(words[3:]))
    faults = []
    if sorted(exports) != sorted(want_exports):
        faults.append(f"exports by ordinal {sorted(exports)}, expected {sorted(want_exports)}")
    if named:
        faults.append(f"exports with names: {named}")
    for name, entries in sorted(imports.items()):
        key = name.lower()
        if key in system:
            continue
        if key not in outside:
            faults.append(f"imports from unexpected {name}: {sorted(entries)}")
            continue
        need, allowed = outside[key]
        extra = entries - allowed
        if extra:
            faults.append(f"{name}: unexpected entries {sorted(extra)}")
        if need == "all" and allowed - entries:
            faults.append(f"{name}: missing entries {sorted(allowed - entries)}")
    for key, (need, allowed) in outside.items():
        if need == "all" and key not in {n.lower() for n in imports}:
            faults.append(f"{key} is not imported")
    for fault in faults:
        print("FAIL:", fault)
    print(f"exports {sorted(exports)}; imports from {sorted(imports)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
