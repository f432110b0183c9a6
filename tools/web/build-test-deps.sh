#!/usr/bin/env bash
# Builds GoogleTest (from Debian's googletest package, /usr/src/googletest) and Google Benchmark
# (from Debian's benchmark source package) as static wasm libraries with Debian's Emscripten, for
# the web build's tests and benchmarks, into a cache of their own beside the page's libraries.
# Prints the install prefix.
#
# The cache folder is named after the build recipes, the compiler and the two sources' versions:
#   ${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/web-tests-<hash>/prefix
set -euo pipefail

CACHE_ROOT="${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}"
JOBS="${JOBS:-2}"
PACKAGES="emscripten googletest dpkg-dev cmake ninja-build"

log() { echo "build-test-deps: $*" >&2; }

install_packages() {
  local missing="" package
  for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -z "$missing" ] && return 0
  log "installing:$missing"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # shellcheck disable=SC2086
  "${as_root[@]}" apt-get install -y --no-install-recommends $missing >&2 ||
    { "${as_root[@]}" apt-get update >&2 &&
      "${as_root[@]}" apt-get install -y --no-install-recommends $missing >&2; }
}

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

timed() {
  local name="$1" start
  shift
  start=$(date +%s)
  if ! "$@"; then
    log "$name failed; last lines of $WORK/$name.log:"
    tail -n 30 "$WORK/$name.log" >&2 || true
    exit 1
  fi
  log "$name built in $(($(date +%s) - start)) s"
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
  echo "$PREFIX"
  exit 0
fi

log "cold cache: building into $CACHE"
mkdir -p "$CACHE_ROOT"
WORK="$CACHE_ROOT/web-tests-$KEY.work"
rm -rf "$WORK" "$CACHE"
mkdir -p "$WORK/src/benchmark" "$WORK/build" "$PREFIX"
if ! (cd "$WORK/src/benchmark" &&
  apt-get source -q --only-source "benchmark=$BENCHMARK_VERSION" >"$WORK/apt-source.log" 2>&1); then
  cat "$WORK/apt-source.log" >&2
  exit 1
fi

timed googletest build_googletest
timed benchmark build_benchmark

echo "googletest $GTEST_VERSION, benchmark $BENCHMARK_VERSION" >"$CACHE/versions"
touch "$CACHE/complete"
rm -rf "$WORK"
log "done: $(cat "$CACHE/versions")"
echo "$PREFIX"
