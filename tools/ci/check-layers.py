#!/usr/bin/env python3
"""Checks that every room of src/ includes only rooms below it.

The order is the table of rooms in docs/map.md, lowest first; rooms named in one row stand side
by side and include neither each other. A file may include its own room's headers, and the top
headers of a room below its own; an include that runs up the order, across a row, or into the
sub-folder of another room (say platform/screen/ from outside the platform) fails, naming the
file and the line.

Usage: check-layers.py [SOURCE_ROOT]   (default: the checkout this script is in)
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROOM_CELL = re.compile(r"`src/([a-z0-9_]+)/`")
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hpp", ".inc"}


def read_order(map_file):
    """Returns {room: level} from the rows of the rooms table; the first row is level 0."""
    order = {}
    level = 0
    in_table = False
    for line in map_file.read_text(encoding="utf-8").splitlines():
        if line.startswith("| Room |"):
            in_table = True
            continue
        if not in_table:
            continue
        if not line.startswith("|"):
            if order:
                break
            continue
        first_cell = line.split("|")[1]
        rooms = ROOM_CELL.findall(first_cell)
        if not rooms:
            continue  # the row under the header
        for room in rooms:
            order[room] = level
        level += 1
    return order


def check(root):
    """Returns the list of faults, one line each."""
    src = root / "src"
    map_file = root / "docs" / "map.md"
    if not map_file.is_file():
        return [f"{map_file}: missing; it holds the order of the rooms"]
    order = read_order(map_file)
    if not order:
        return [f"{map_file}: no table of rooms found"]
    faults = []
    rooms_on_disk = sorted(p.name for p in src.iterdir() if p.is_dir())
    for room in rooms_on_disk:
        if room not in order:
            faults.append(f"src/{room}/: a room that docs/map.md does not place in the order")
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(root)
        own = rel.parts[1]
        if own not in order:
            continue  # reported above
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            parts = match.group(1).split("/")
            target = parts[0]
            if len(parts) < 2 or target == own or not (src / target).is_dir():
                continue
            where = f"{rel}:{number}"
            if target not in order:
                faults.append(f"{where}: includes {match.group(1)}, from a room not in the order")
            elif order[target] > order[own]:
                faults.append(
                    f"{where}: includes {match.group(1)}, which runs up the order "
                    f"({own} is below {target})")
            elif order[target] == order[own]:
                faults.append(
                    f"{where}: includes {match.group(1)}, across a row "
                    f"({own} and {target} stand side by side)")
            elif len(parts) > 2:
                faults.append(
                    f"{where}: includes {match.group(1)}, inside {target}'s own sub-folder; "
                    f"include a header at the top of {target}/")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
    faults = check(root.resolve())
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) against the order of docs/map.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
