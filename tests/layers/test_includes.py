#!/usr/bin/env python3
"""The layers of src/ hold: a file includes headers of its own folder and of
the folders below it, never above. Lists every upward include with its file
and line and fails when there is one. The build folder argument is unused."""

import os
import re
import sys

# Bottom first; src/main.cpp sits on top of all of them.
LAYERS = ["base", "board", "eval", "search", "engine", "protocol"]
TOP = len(LAYERS)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(relative):
    folder = relative.split("/")[0] if "/" in relative else None
    if folder is None:
        return TOP
    return LAYERS.index(folder) if folder in LAYERS else None


def upward_includes(src):
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, src)
            own = layer_of(relative)
            if own is None:
                faults.append(f"{relative}: folder is no layer (layers: {', '.join(LAYERS)})")
                continue
            with open(path, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = layer_of(match.group(1))
                    if target is None or target > own:
                        faults.append(f"src/{relative}:{number}: includes {match.group(1)}, "
                                      f"which is not in its own layer or one below")
    return faults


def main():
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    faults = upward_includes(os.path.normpath(src))
    for fault in faults:
        print(fault)
    print(f"{len(faults)} upward include(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
