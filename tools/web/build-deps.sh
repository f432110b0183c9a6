#!/usr/bin/env bash
# Builds the web build's libraries (zlib, libpng, SDL2, SDL2_mixer) as static wasm libraries from Debian
# source packages with Debian's Emscripten, into a cache outside the clone. Prints the install prefix
# on stdout and nothing else: apt-get's output, the builds' and the messages go to stderr.
#
# The cache folder is named after the build recipes, the compiler and SDL2's check results
# (sdl2-checks.cmake, made from a full configure with this compiler), so a warm cache is used as it
# stands:   ${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/web-<hash>/prefix
# Set-up (packages, deb-src entries, source downloads) happens only on a cold cache. --list prints
# the Debian packages it installs when missing.
set -euo pipefail
# The prefix goes to the caller's stdout (kept as fd 3); whatever else is printed, to stderr.
exec 3>&1 1>&2

HERE="$(cd "$(dirname "$0")" && pwd)"
CACHE_ROOT="${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}"
JOBS="${JOBS:-2}"
PACKAGES="emscripten chromium dpkg-dev cmake ninja-build pkg-config python3 brotli"

LOG_NAME=build-deps
# shellcheck source=tools/web/deps-common.sh
. "$HERE/deps-common.sh"

# --list: the Debian packages it installs when missing, on one line (for one install round in CI).
if [ "${1:-}" = "--list" ]; then
  echo "$PACKAGES" >&3
  exit 0
fi

# Adds a deb-src twin of every deb entry when apt knows no source packages yet.
ensure_deb_src() {
  if [ -n "$(apt-cache showsrc zlib 2>/dev/null)" ]; then
    return 0
  fi
  local list=/etc/apt/sources.list.d/kessaria-web-src.sources
  log "adding deb-src entries in $list"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    [ "$file" = "$list" ] && continue
    sed -n '/^Types:.*\bdeb\b/,/^$/p' "$file"
    echo
  done | sed 's/^Types:.*/Types: deb-src/' >"$list.new"
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/kessaria-web-src.list || true
  fi
  as_root mv "$list.new" "$list"
  as_root apt-get update
}

# Downloads and unpacks the newest revision of a source package the mirror serves into $2.
fetch_source() {
  local package="$1" into="$2" version
  mkdir -p "$into"
  local versions
  versions=$(apt-cache showsrc "$package" | awk '/^Version:/ {print $2}' | sort -u |
    sort -r -V)
  [ -n "$versions" ] || { log "no source package $package"; return 1; }
  # sort -V is close to Debian ordering; order exactly with dpkg.
  versions=$(printf '%s\n' "$versions" | python3 -c '
import functools, subprocess, sys
v = [l.strip() for l in sys.stdin if l.strip()]
def cmp(a, b):
    if subprocess.call(["dpkg", "--compare-versions", a, "gt", b]) == 0: return -1
    if subprocess.call(["dpkg", "--compare-versions", a, "lt", b]) == 0: return 1
    return 0
print("\n".join(sorted(v, key=functools.cmp_to_key(cmp))))')
  for version in $versions; do
    if (cd "$into" && apt-get source -q --only-source "$package=$version" >"$into/apt-source.log" 2>&1); then
      log "$package $version"
      echo "$package $version" >>"$WORK/versions"
      return 0
    fi
    log "$package $version could not be downloaded, trying an older revision"
    rm -rf "${into:?}"/*
  done
  cat "$into/apt-source.log" >&2
  return 1
}

source_dir() { find "$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

build_zlib() {
  local src
  src=$(source_dir "$WORK/src/zlib")
  (cd "$src" && emconfigure ./configure --static --prefix="$PREFIX" >"$WORK/zlib.log" 2>&1 &&
    emmake make -j"$JOBS" libz.a >>"$WORK/zlib.log" 2>&1 &&
    emmake make install >>"$WORK/zlib.log" 2>&1)
}

build_libpng() {
  local src
  src=$(source_dir "$WORK/src/libpng")
  emcmake cmake -S "$src" -B "$WORK/build/libpng" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" >"$WORK/libpng.log" 2>&1
  cmake --build "$WORK/build/libpng" -j"$JOBS" >>"$WORK/libpng.log" 2>&1
  cmake --install "$WORK/build/libpng" >>"$WORK/libpng.log" 2>&1
}

build_sdl2() {
  local src
  src=$(source_dir "$WORK/src/sdl2")
  # The seed holds the results of SDL2's configure checks, which otherwise take minutes.
  # Built for size: the game's frames go through SDL's WebGL renderer, which does little per
  # frame. Left out, as the game never meets them: the C library's iconv (its East Asian tables
  # are 110 KB; SDL's own converter reads MP3 tags), YUV textures (and their shaders, compiled
  # before the first frame) and RLE surfaces.
  emcmake cmake -C "$HERE/sdl2-checks.cmake" -S "$src" -B "$WORK/build/sdl2" -G Ninja \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_SYSTEM_ICONV=OFF \
    "-DCMAKE_C_FLAGS=-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0" >"$WORK/sdl2.log" 2>&1
  cmake --build "$WORK/build/sdl2" -j"$JOBS" >>"$WORK/sdl2.log" 2>&1
  cmake --install "$WORK/build/sdl2" >>"$WORK/sdl2.log" 2>&1
}

build_sdl2_mixer() {
  local src
  src=$(source_dir "$WORK/src/sdl2-mixer")
  emcmake cmake -S "$src" -B "$WORK/build/sdl2-mixer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DBUILD_SHARED_LIBS=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON \
    -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF >"$WORK/sdl2-mixer.log" 2>&1
  cmake --build "$WORK/build/sdl2-mixer" -j"$JOBS" >>"$WORK/sdl2-mixer.log" 2>&1
  cmake --install "$WORK/build/sdl2-mixer" >>"$WORK/sdl2-mixer.log" 2>&1
}

install_packages

# The cache key covers the build recipes and the compiler, not the rest of this script.
KEY=$( (declare -f build_zlib build_libpng build_sdl2 build_sdl2_mixer && emcc --version | sed -n 1p &&
  cat "$HERE/sdl2-checks.cmake") |
  sha256sum | cut -c1-12)
CACHE="$CACHE_ROOT/web-$KEY"
PREFIX="$CACHE/prefix"
if [ -f "$CACHE/complete" ]; then
  echo "$PREFIX" >&3
  exit 0
fi

as_root mkdir -p "$CACHE_ROOT"
# One build at a time per cache (CI starts one in the background): a second caller waits for it,
# then finds the prefix complete.
exec 4>"$CACHE_ROOT/.web-$KEY.lock"
flock 4
if [ -f "$CACHE/complete" ]; then
  echo "$PREFIX" >&3
  exit 0
fi
log "cold cache: building into $CACHE"
WORK="$CACHE_ROOT/web-$KEY.work"
rm -rf "$WORK" "$CACHE"
mkdir -p "$WORK/src" "$WORK/build" "$PREFIX"
: >"$WORK/versions"

ensure_deb_src
fetch_source zlib "$WORK/src/zlib"
fetch_source libpng1.6 "$WORK/src/libpng"
fetch_source libsdl2 "$WORK/src/sdl2"
fetch_source libsdl2-mixer "$WORK/src/sdl2-mixer"

# SDL2 configures and builds while zlib and libpng build.
timed sdl2 build_sdl2 &
sdl2_job=$!
timed zlib build_zlib
timed libpng build_libpng
wait "$sdl2_job"
timed sdl2-mixer build_sdl2_mixer

cp "$WORK/versions" "$CACHE/versions"
touch "$CACHE/complete"
rm -rf "$WORK"
log "done: $(tr '\n' ';' <"$CACHE/versions")"
echo "$PREFIX" >&3
