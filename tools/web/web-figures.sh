#!/usr/bin/env bash
# make web-figures: the page's loading figures (web-figures.js) with the system's chromium and the
# test's npm packages (installed once, no browser download; npm from Debian when missing).
# Usage: web-figures.sh [--runs N] PAGE [BEFORE]   (KESSARIA_BOARD: the board's program)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
if ! command -v npm >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends npm
fi
if [ ! -d "$HERE/node_modules/puppeteer-core" ]; then
  (cd "$HERE" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
NODE_PATH="$HERE/node_modules" exec node "$HERE/web-figures.js" "$@"
