#!/usr/bin/env python3
"""Packs some of the game's files that the page fetches after the title into one file, and writes
the script that names them for the page.

Usage: page-later.py [--unawaited] PACK NAMES.js NAME=SOURCE...

NAME is the file's path as the game opens it (res/img/box.png), SOURCE the file to pack under it.
PACK is "KLF1", the header's length (4 bytes, little-endian), the header (UTF-8 JSON: a list of
[NAME, size] in order) and the files' bytes one after the other. NAMES.js adds the pack to
Module["kessariaPacks"], in the order the scripts run (the order the page fetches the packs in):
its file's name, its files' names, its size, and whether the game waits for a file of it that it
opens before the pack is in (not with --unawaited: the music, which starts once it is in).
"""

import json
import os
import struct
import sys

MAGIC = b"KLF1"


def main(pack, names_js, pairs, awaited):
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
    listed = {"pack": os.path.basename(pack), "names": [name for name, _ in entries],
              "bytes": size, "awaited": awaited}
    with open(names_js + ".tmp", "w", encoding="utf-8") as f:
        f.write("// A pack the page fetches after the title "
                "(written by tools/web/page-later.py).\n")
        f.write('(Module["kessariaPacks"] = Module["kessariaPacks"] || []).push(' +
                json.dumps(listed) + ");\n")
    os.replace(names_js + ".tmp", names_js)


if __name__ == "__main__":
    args = sys.argv[1:]
    awaited = not (args and args[0] == "--unawaited")
    if not awaited:
        args = args[1:]
    if len(args) < 3:
        sys.exit(__doc__.strip())
    main(args[0], args[1], args[2:], awaited)
