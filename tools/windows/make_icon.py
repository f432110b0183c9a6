"""Writes dist/windows/kessaria.ico (16, 32, 48 and 256 px) from the icon art in tools/assets.

Needs rsvg-convert (librsvg2-bin) and ImageMagick, like the other art. The result is committed.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "assets"))

from make_art import icon  # noqa: E402

SIZES = (16, 32, 48, 256)


def main():
    out = os.path.join(ROOT, "dist", "windows", "kessaria.ico")
    with tempfile.TemporaryDirectory() as work:
        pngs = []
        for size in SIZES:
            src = os.path.join(work, f"icon-{size}.svg")
            png = os.path.join(work, f"icon-{size}.png")
            with open(src, "w", encoding="utf-8") as f:
                f.write(icon(size))
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, src],
                           check=True)
            pngs.append(png)
        subprocess.run(["convert", *pngs, out], check=True)
    print(out)


if __name__ == "__main__":
    main()
