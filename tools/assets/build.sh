#!/bin/sh
# Regenerates every file under res/ (images, icon, sound effects, music), the web page's icons
# (src/platform/page/kessaria-*.png) and its smaller music (src/platform/page/bgm/) from the
# sources in tools/assets. Needs: python3 with numpy
# (Debian: python3-numpy), rsvg-convert (librsvg2-bin), ImageMagick (convert), lame, and the
# DejaVu fonts (fonts-dejavu-core).
# Usage: tools/assets/build.sh [art|sounds|music]...   (no argument: everything)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
python=${PYTHON:-/usr/bin/python3}

for tool in rsvg-convert convert lame; do
  command -v "$tool" >/dev/null || { echo "build.sh: $tool is missing" >&2; exit 1; }
done
"$python" -c "import numpy" 2>/dev/null || { echo "build.sh: $python lacks numpy" >&2; exit 1; }

parts=${*:-art sounds music}
for part in $parts; do
  case $part in
    art) echo "images -> res/img, res/icon, page icons"; "$python" "$here/make_art.py" "$root" ;;
    sounds) echo "sound effects -> res/se"; "$python" "$here/make_sounds.py" "$root" ;;
    music) echo "music -> res/bgm, the page's bgm"; "$python" "$here/make_music.py" "$root" ;;
    *) echo "build.sh: unknown part '$part' (art, sounds or music)" >&2; exit 1 ;;
  esac
done
