#!/usr/bin/env bash
# Builds one library for the web build's tests and benchmarks as a static wasm library with
# Debian's Emscripten, into a cache of its own beside the page's libraries, and prints its install
# prefix on stdout (everything else goes to stderr):
#   tools/web/build-test-deps.sh googletest   GoogleTest, from Debian's googletest package
#   tools/web/build-test-deps.sh benchmark    Google Benchmark, from Debian's benchmark sources
# The canvas's tests need only the first; make web-bench needs both.
#
# Each cache folder is named after its build recipe, the compiler and its source's version:
#   ${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/web-<library>-<hash>/prefix
set -euo pipefail
# The prefix goes to the caller's stdout (kept as fd 3); whatever else is printed, to stderr.
exec 3>&1 1>&2

HERE="$(cd "$(dirname "$0")" && pwd)"
CACHE_ROOT="${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}"
JOBS="${JOBS:-2}"
PACKAGES="emscripten googletest dpkg-dev cmake ninja-build"

LOG_NAME=build-test-deps
# shellcheck source=tools/web/deps-common.sh
. "$HERE/deps-common.sh"

build_googletest() {
  emcmake cmake -S /usr/src/googletest -B "$WORK/build/googletest" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=ON >"$WORK/googletest.log" 2>&1
  cmake --build "$WORK/build/googletest" -j"$JOBS" >>"$WORK/googletest.log" 2>&1
  cmake --install "$WORK/build/googletest" >>"$WORK/googletest.log" 2>&1
}

build_benchmark() {
  local src
  src=$(find "$WORK/src/benchmark" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  # Debian's source reads no version from git: the upstream version is given.
  emcmake cmake -S "$src" -B "$WORK/build/benchmark" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DGIT_VERSION="${VERSION%%-*}" \
    -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF >"$WORK/benchmark.log" 2>&1
  cmake --build "$WORK/build/benchmark" -j"$JOBS" >>"$WORK/benchmark.log" 2>&1
  cmake --install "$WORK/build/benchmark" >>"$WORK/benchmark.log" 2>&1
}

LIBRARY=${1:-}
case "$LIBRARY" in
  googletest | benchmark) ;;
  *)
    log "usage: $0 googletest|benchmark"
    exit 2
    ;;
esac

install_packages

if [ "$LIBRARY" = googletest ]; then
  VERSION=$(dpkg-query -W -f='${Version}' googletest)
else
  VERSION=$(apt-cache showsrc benchmark 2>/dev/null | awk '/^Version:/ {print $2}' |
    sort -V | tail -n 1)
  if [ -z "$VERSION" ]; then
    log "apt knows no source package benchmark: tools/web/build-deps.sh adds the deb-src entries"
    exit 1
  fi
fi
KEY=$( (declare -f "build_$LIBRARY" && emcc --version | sed -n 1p && echo "$LIBRARY $VERSION") |
  sha256sum | cut -c1-12)
CACHE="$CACHE_ROOT/web-$LIBRARY-$KEY"
PREFIX="$CACHE/prefix"
if [ -f "$CACHE/complete" ]; then
  echo "$PREFIX" >&3
  exit 0
fi

log "cold cache: building into $CACHE"
mkdir -p "$CACHE_ROOT"
WORK="$CACHE_ROOT/web-$LIBRARY-$KEY.work"
rm -rf "$WORK" "$CACHE"
mkdir -p "$WORK/src/$LIBRARY" "$WORK/build" "$PREFIX"
if [ "$LIBRARY" = benchmark ] && ! (cd "$WORK/src/benchmark" &&
  apt-get source -q --only-source "benchmark=$VERSION" >"$WORK/apt-source.log" 2>&1); then
  cat "$WORK/apt-source.log"
  exit 1
fi

timed "$LIBRARY" "build_$LIBRARY"

echo "$LIBRARY $VERSION" >"$CACHE/versions"
touch "$CACHE/complete"
rm -rf "$WORK"
log "done: $(cat "$CACHE/versions")"
echo "$PREFIX" >&3
