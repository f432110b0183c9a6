#!/bin/sh
# Runs ctest for the Windows build under wine: one persistent wine server and a booted prefix
# outside the clone, SDL's dummy drivers. Arguments go to ctest (e.g. --test-dir build-win).
set -eu

export WINEPREFIX="${WINEPREFIX:-${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/wine64}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=dummy

mkdir -p "$WINEPREFIX"
# A wine server started inside a test would keep ctest's output pipe open: start it here, for good,
# and stop it when ctest is done.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot >/dev/null 2>&1
ctest "$@"
