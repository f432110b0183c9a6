#!/usr/bin/env python3
"""Writes the compressed twins of the page's files that a server sends in their place to a
browser that takes them (kessaria-board --site, nginx's gzip_static and brotli_static): FILE.br
(brotli, quality 11) and FILE.gz (gzip -9), each kept only where it is at most 90 % of the file;
a twin that would not pay is removed, so no stale one is left behind.

Usage: page-twins.py FOLDER FILE...   (needs the brotli program: Debian's brotli)
"""

import gzip
import os
import shutil
import subprocess
import sys

KEEP_AT_MOST = 0.9


def keep_or_drop(path, data, size):
    if len(data) <= KEEP_AT_MOST * size:
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
        return len(data)
    if os.path.exists(path):
        os.remove(path)
    return None


def main(folder, names):
    brotli = shutil.which("brotli")
    if not brotli:
        sys.exit("page-twins.py: the brotli program is missing (Debian: brotli)")
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        # mtime 0 and no name: the same file always gives the same twin
        gz = gzip.compress(data, compresslevel=9, mtime=0)
        br = subprocess.run([brotli, "-q", "11", "-c", path], check=True,
                            stdout=subprocess.PIPE).stdout
        sizes = [keep_or_drop(path + ".br", br, len(data)),
                 keep_or_drop(path + ".gz", gz, len(data))]
        print(f"{name}: {len(data)} bytes, brotli {sizes[0] or '-'}, gzip {sizes[1] or '-'}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2:])
