#!/usr/bin/env bash
# make web-test: installs Debian's npm when missing and the tests' npm packages once (no browser
# download), then drives the page in $1 (build-web/page) with the system's chromium: each file of
# tests/web/ on Node's own runner, one after the other (each starts its own browsers). Fails when
# any test fails, naming the files whose tests failed.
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
TESTS="$(cd "$HERE/../../tests/web" && pwd)"
failed=()
for file in "$TESTS"/*.test.js; do
  [ -e "$file" ] || continue
  name="$(basename "$file")"
  echo "== page tests: $name"
  start=$SECONDS
  if ! KESSARIA_PAGE="$BUILD" NODE_PATH="$HERE/node_modules" node --test "$file"; then
    failed+=("$name")
  fi
  echo "== page tests: $name took $((SECONDS - start)) s"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "== page tests failed in: ${failed[*]}" >&2
  exit 1
fi
echo "== page tests: all passed"
