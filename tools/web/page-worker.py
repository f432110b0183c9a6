#!/usr/bin/env python3
"""Writes the page's service worker from its template: the page's files with the SHA-256 of each
(as subresource-integrity strings) and the build's name, a hash of them all, so every build that
changes a file has a worker, and a cache, of its own.

Usage: page-worker.py TEMPLATE FOLDER FILE...   (writes FOLDER/sw.js; FILEs are inside FOLDER)
"""

import base64
import hashlib
import json
import os
import sys


def main(template, folder, names):
    files = {}
    build = hashlib.sha256()
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        files[name] = "sha256-" + base64.b64encode(digest).decode("ascii")
        build.update(name.encode("utf-8") + b"\0" + digest)
    with open(template, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@PAGE_FILES@", json.dumps(files, indent=2))
    text = text.replace("@PAGE_BUILD@", build.hexdigest()[:16])
    out = os.path.join(folder, "sw.js")
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
