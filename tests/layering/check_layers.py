#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it.

The layers, lowest first: platform and resources; config; kvlio; isam; sql;
exec; driver. A folder may include its own headers and those of lower layers.
tools/ sits on kvlio and the layers below it. Tests and benchmarks may include
anything. Usage: check_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

RANK = {"platform": 0, "resources": 0, "config": 1, "kvlio": 2, "isam": 3, "sql": 4, "exec": 5,
        "driver": 6}
# Folders outside the stack and the highest layer each may use.
CEILING = {"tools": RANK["kvlio"]}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def allowed(folder, target):
    if folder == target:
        return True
    if folder in CEILING:
        return target in RANK and RANK[target] <= CEILING[folder]
    if target not in RANK:
        return False
    # platform and resources share the lowest layer but use neither each other.
    return RANK[target] < RANK[folder]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for folder in list(RANK) + list(CEILING):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c"):
                continue
            for target in INCLUDE.findall(path.read_text(errors="replace")):
                if not allowed(folder, target):
                    faults.append(f"{path.relative_to(root)}: includes {target}/ from {folder}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
