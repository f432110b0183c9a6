#!/usr/bin/env python3
"""Packs the game's files that the page fetches after the title (the stage's pictures and sounds,
the music) into one file, and writes the script that names them for the page.

Usage: page-later.py PACK NAMES.js NAME=SOURCE...

NAME is the file's path as the game opens it (res/img/box.png), SOURCE the file to pack under it.
PACK is "KLF1", the header's length (4 bytes, little-endian), the header (UTF-8 JSON: a list of
[NAME, size] in order) and the files' bytes one after the other. NAMES.js sets
Module["kessariaLaterNames"] to the list of names, so the page knows which files to wait for
before the pack is in, and Module["kessariaLaterBytes"] to the pack's size.
"""

import json
import os
import struct
import sys

MAGIC = b"KLF1"


def main(pack, names_js, pairs):
    entries = []
    for pair in pairs:
        name, sep, source = pair.partition("=")
        if not sep or not name or name.startswith("/") or ".." in name.split("/"):
            sys.exit(f"page-later.py: '{pair}' is not NAME=SOURCE with a relative NAME")
        with open(source, "rb") as f:
            entries.append((name, f.read()))
    header = json.dumps([[name, len(data)] for name, data in entries],
                        separators=(",", ":")).encode("utf-8")
    with open(pack + ".tmp", "wb") as f:
        f.write(MAGIC + struct.pack("<I", len(header)) + header)
        for _, data in entries:
            f.write(data)
    size = os.path.getsize(pack + ".tmp")
    os.replace(pack + ".tmp", pack)
    with open(names_js + ".tmp", "w", encoding="utf-8") as f:
        f.write("// The files the page fetches after the title"
                " (written by tools/web/page-later.py).\n")
        names = json.dumps([name for name, _ in entries])
        f.write('Module["kessariaLaterNames"] = ' + names + ";\n")
        f.write(f'Module["kessariaLaterBytes"] = {size};\n')
    os.replace(names_js + ".tmp", names_js)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
