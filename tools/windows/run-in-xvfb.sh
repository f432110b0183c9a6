#!/bin/sh
# Runs one Windows program under wine in an Xvfb of its own, with the end-to-end check's prefix
# and a wine server of its own (its output kept away from ctest's pipe), then stops that server.
# Usage: run-in-xvfb.sh PROGRAM [ARGS...]
set -eu
if [ "${KESSARIA_IN_XVFB:-}" != 1 ]; then
  KESSARIA_IN_XVFB=1 exec "$(dirname "$0")/../with-xvfb.sh" -s "-screen 0 640x480x24" "$0" "$@"
fi
export WINEPREFIX="${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/wine64-e2e"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 "$@"
