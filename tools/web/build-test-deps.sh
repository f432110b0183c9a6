#!/usr/bin/env bash
# Builds GoogleTest (from Debian's googletest package, /usr/src/googletest) and Google Benchmark
# (from Debian's benchmark source package) as static wasm libraries with Debian's Emscripten, for
# the web build's tests and benchmarks, into a cache of their own beside the page's libraries.
# Prints the install prefix.
#
# The cache folder is named after the build recipes, the compiler and the two sources' versions:
#   ${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/web-tests-<hash>/prefix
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
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=ON \
    -Dgtest_disable_pthreads=ON >"$WORK/googletest.log" 2>&1
  cmake --build "$WORK/build/googletest" -j"$JOBS" >>"$WORK/googletest.log" 2>&1
  cmake --install "$WORK/build/googletest" >>"$WORK/googletest.log" 2>&1
}

build_benchmark() {
  local src
  src=$(find "$WORK/src/benchmark" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  # Debian's source reads no version from git: the upstream version is given.
  emcmake cmake -S "$src" -B "$WORK/build/benchmark" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DGIT_VERSION="${BENCHMARK_VERSION%%-*}" \
    -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF >"$WORK/benchmark.log" 2>&1
  cmake --build "$WORK/build/benchmark" -j"$JOBS" >>"$WORK/benchmark.log" 2>&1
  cmake --install "$WORK/build/benchmark" >>"$WORK/benchmark.log" 2>&1
}

install_packages

GTEST_VERSION=$(dpkg-query -W -f='${Version}' googletest)
BENCHMARK_VERSION=$(apt-cache showsrc benchmark 2>/dev/null | awk '/^Version:/ {print $2}' |
  sort -V | tail -n 1)
if [ -z "$BENCHMARK_VERSION" ]; then
  log "apt knows no source package benchmark: tools/web/build-deps.sh adds the deb-src entries"
  exit 1
fi
KEY=$( (declare -f build_googletest build_benchmark && emcc --version | sed -n 1p &&
  echo "googletest $GTEST_VERSION benchmark $BENCHMARK_VERSION") | sha256sum | cut -c1-12)
CACHE="$CACHE_ROOT/web-tests-$KEY"
PREFIX="$CACHE/prefix"
if [ -f "$CACHE/complete" ]; then
  echo "$PREFIX" >&3
  exit 0
fi

log "cold cache: building into $CACHE"
mkdir -p "$CACHE_ROOT"
WORK="$CACHE_ROOT/web-tests-$KEY.work"
rm -rf "$WORK" "$CACHE"
mkdir -p "$WORK/src/benchmark" "$WORK/build" "$PREFIX"
if ! (cd "$WORK/src/benchmark" &&
  apt-get source -q --only-source "benchmark=$BENCHMARK_VERSION" >"$WORK/apt-source.log" 2>&1); then
  cat "$WORK/apt-source.log"
  exit 1
fi

timed googletest build_googletest
timed benchmark build_benchmark

echo "googletest $GTEST_VERSION, benchmark $BENCHMARK_VERSION" >"$CACHE/versions"
touch "$CACHE/complete"
rm -rf "$WORK"
log "done: $(cat "$CACHE/versions")"
echo "$PREFIX" >&3
