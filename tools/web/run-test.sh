#!/usr/bin/env bash
# make web-test: installs Debian's npm when missing and the test's npm packages once (no browser
# download), then drives the page in $1 (build-web/page) with the system's chromium: web-test.js,
# then each file of tests/web/ on Node's own runner.
# --list prints the Debian package it installs when missing (npm, when the machine has none).
set -euo pipefail
if [ "${1:-}" = "--list" ]; then
  command -v npm >/dev/null || echo npm
  exit 0
fi
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-build-web/page}" && pwd)"
if ! command -v npm >/dev/null; then
  # A fresh Debian machine has node (with emscripten) but not npm.
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends npm ||
    { "${as_root[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends npm; }
fi
if [ ! -d "$HERE/node_modules/puppeteer-core" ] || [ ! -d "$HERE/node_modules/lighthouse" ]; then
  (cd "$HERE" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
node "$HERE/web-test.js" "$BUILD"
# The tests on Node's own runner (tests/web/), one file at a time: each starts its own browser.
TESTS="$(cd "$HERE/../../tests/web" && pwd)"
for file in "$TESTS"/*.test.js; do
  [ -e "$file" ] || continue
  KESSARIA_PAGE="$BUILD" NODE_PATH="$HERE/node_modules" node --test "$file"
done
