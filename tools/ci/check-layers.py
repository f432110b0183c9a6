#!/usr/bin/env python3
"""Checks that every room of src/ includes only rooms below it, and the platform's sub-folders
only sub-folders below them.

The order is the table of rooms in docs/map.md, lowest first; rooms named in one row stand side
by side and include neither each other. A file may include its own room's headers, and the top
headers of a room below its own; an include that runs up the order, across a row, or into the
sub-folder of another room (say platform/screen/ from outside the platform) fails, naming the
file and the line.

Inside a room with a table of its own in docs/map.md (a heading "### Inside the <room>" over a
table of its sub-folders, lowest first), the same holds between its sub-folders: a file in one
includes headers of its own sub-folder, of sub-folders below it, and the room's top headers,
unless a top header itself includes a sub-folder above the file's (the include then runs up
through it). The room's top files may include any of its sub-folders.

Usage: check-layers.py [SOURCE_ROOT]   (default: the checkout this script is in)
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROOM_CELL = re.compile(r"`src/([a-z0-9_]+)/`")
FOLDER_CELL = re.compile(r"`([a-z0-9_]+)/`")
INSIDE_HEADING = re.compile(r"^###\s+Inside the ([a-z0-9_]+)\s*$")
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hpp", ".inc"}


def read_table(lines, start, cell):
    """Returns {name: level} from the table that begins at or after lines[start], one level a row
    (the first row is level 0), reading the names the first cell of each row holds."""
    order = {}
    level = 0
    in_table = False
    for line in lines[start:]:
        if not line.startswith("|"):
            if in_table:
                break
            continue
        in_table = True
        names = cell.findall(line.split("|")[1])
        if not names:
            continue  # the header, or the row under it
        for name in names:
            order[name] = level
        level += 1
    return order


def read_order(map_file):
    """Returns {room: level} from the rows of the rooms table; the first row is level 0."""
    lines = map_file.read_text(encoding="utf-8").splitlines()
    for index, line in enumerate(lines):
        if line.startswith("| Room |"):
            return read_table(lines, index, ROOM_CELL)
    return {}


def read_inside_orders(map_file):
    """Returns {room: {sub-folder: level}} from each "### Inside the <room>" table."""
    lines = map_file.read_text(encoding="utf-8").splitlines()
    orders = {}
    for index, line in enumerate(lines):
        match = INSIDE_HEADING.match(line)
        if match:
            orders[match.group(1)] = read_table(lines, index + 1, FOLDER_CELL)
    return orders


def includes_of(path):
    """Returns [(line number, included path)] of the quoted includes in path."""
    found = []
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, start=1):
        match = INCLUDE.match(line)
        if match:
            found.append((number, match.group(1)))
    return found


def is_source(path):
    return path.suffix in SOURCE_SUFFIXES and path.is_file()


def check_rooms(root, src, order):
    """The faults of includes between rooms."""
    faults = []
    for path in sorted(src.rglob("*")):
        if not is_source(path):
            continue
        rel = path.relative_to(root)
        own = rel.parts[1]
        if own not in order:
            continue  # reported by the caller
        for number, included in includes_of(path):
            parts = included.split("/")
            target = parts[0]
            if len(parts) < 2 or target == own or not (src / target).is_dir():
                continue
            where = f"{rel}:{number}"
            if target not in order:
                faults.append(f"{where}: includes {included}, from a room not in the order")
            elif order[target] > order[own]:
                faults.append(
                    f"{where}: includes {included}, which runs up the order "
                    f"({own} is below {target})")
            elif order[target] == order[own]:
                faults.append(
                    f"{where}: includes {included}, across a row "
                    f"({own} and {target} stand side by side)")
            elif len(parts) > 2:
                faults.append(
                    f"{where}: includes {included}, inside {target}'s own sub-folder; "
                    f"include a header at the top of {target}/")
    return faults


def sub_folder_fault(room, own, target, folders, included, through=""):
    """The fault of a file in sub-folder own reaching sub-folder target, or None."""
    if target == own:
        return None
    if target not in folders:
        return f"includes {included}{through}, from a sub-folder of {room}/ not in its order"
    if folders[target] > folders[own]:
        return (f"includes {included}{through}, which runs up {room}'s order "
                f"({own}/ is below {target}/)")
    if folders[target] == folders[own]:
        return (f"includes {included}{through}, across a row of {room}'s order "
                f"({own}/ and {target}/ stand side by side)")
    return None


def check_inside(root, src, room, folders):
    """The faults of includes between the sub-folders of room."""
    faults = []
    base = src / room
    if not base.is_dir():
        return [f"docs/map.md: orders the sub-folders of src/{room}/, which is not there"]
    for sub in sorted(p for p in base.iterdir() if p.is_dir()):
        if sub.name not in folders and any(is_source(p) for p in sub.rglob("*")):
            faults.append(
                f"src/{room}/{sub.name}/: a sub-folder that docs/map.md does not place in "
                f"{room}'s order")
    # Which sub-folders each top header includes, so that an include of it can be followed.
    top_reaches = {}
    for path in sorted(base.iterdir()):
        if is_source(path):
            reached = []
            for _, included in includes_of(path):
                parts = included.split("/")
                if len(parts) > 2 and parts[0] == room:
                    reached.append((parts[1], included))
            top_reaches[path.name] = reached
    for path in sorted(base.rglob("*")):
        if not is_source(path) or path.parent == base:
            continue
        rel = path.relative_to(root)
        own = rel.parts[2]
        if own not in folders:
            continue  # reported above
        for number, included in includes_of(path):
            parts = included.split("/")
            if parts[0] != room:
                continue
            where = f"{rel}:{number}"
            if len(parts) > 2:
                fault = sub_folder_fault(room, own, parts[1], folders, included)
                if fault:
                    faults.append(f"{where}: {fault}")
            elif len(parts) == 2:
                for target, further in top_reaches.get(parts[1], []):
                    fault = sub_folder_fault(room, own, target, folders, included,
                                             f", through {further}")
                    if fault:
                        faults.append(f"{where}: {fault}")
    return faults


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
    faults += check_rooms(root, src, order)
    for room, folders in sorted(read_inside_orders(map_file).items()):
        if not folders:
            faults.append(f"docs/map.md: no table of src/{room}/'s sub-folders found")
            continue
        faults += check_inside(root, src, room, folders)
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
