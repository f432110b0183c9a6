#!/usr/bin/env bash
# make web-test: installs the test's npm packages once (no browser download), then drives the page
# in $1 (build-web) with the system's chromium.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-build-web}" && pwd)"
if [ ! -d "$HERE/node_modules/puppeteer-core" ]; then
  (cd "$HERE" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
exec node "$HERE/web-test.js" "$BUILD"
