#!/bin/sh
# Builds the libraries of the Windows build (SDL2, SDL2_mixer, libpng, zlib, GoogleTest) from
# Debian's source packages with the mingw-w64 toolchain, once per machine, into a cache outside
# the clone. Prints the install prefix on stdout; everything else goes to stderr.
#
# The cache folder is named after a hash of the offered source versions, the compiler, the
# toolchain file and this script, so any change there builds a fresh prefix and a warm cache
# costs only the hash. KESSARIA_DEPS_CACHE overrides the cache root. --list prints the Debian
# packages it installs when missing.
set -eu
# The prefix goes to the caller's stdout (kept as fd 3); whatever else is printed, to stderr.
exec 3>&1 1>&2

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain=$root/cmake/toolchain-mingw64.cmake
cache_root=${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}
jobs=${JOBS:-2}
sources="libsdl2 libsdl2-mixer libpng1.6 zlib"
packages="g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 nsis lintian ninja-build xvfb xauth
xdotool imagemagick dpkg-dev cmake pkg-config googletest"

log() { echo "windows-setup: $*" >&2; }

# --list: the Debian packages it installs when missing, on one line (for one install round in CI).
if [ "${1:-}" = "--list" ]; then
  # shellcheck disable=SC2086
  echo $packages >&3
  exit 0
fi

# fd 3 closed: a service that a package starts must not hold the caller's capture open.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@" 3>&-; else sudo "$@" 3>&-; fi
}

install_packages() {
  # One dpkg-query for all: a package it does not know is missing too.
  # shellcheck disable=SC2086
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null |
    awk '/install ok installed$/ { print $1 }')
  missing=""
  for package in $packages; do
    printf '%s\n' "$installed" | grep -qxF "$package" || missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  log "installing:$missing"
  as_root apt-get update >&2
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends $missing >&2
}

# Gives every deb entry a deb-src twin (in a file of its own), when apt knows no sources yet.
ensure_deb_src() {
  if apt-cache showsrc zlib 2>/dev/null | grep -q '^Version:'; then return 0; fi
  twin=/etc/apt/sources.list.d/kessaria-deb-src
  tmp=$(mktemp)
  # deb822 stanzas: copy each "Types: deb" stanza with the type changed.
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    [ "$file" = "$twin.sources" ] && continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && !/(^|\n)Types:[^\n]*deb-src/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file" >>"$tmp"
  done
  if [ -s "$tmp" ]; then as_root cp "$tmp" "$twin.sources"; fi
  # One-line entries.
  : >"$tmp"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    [ "$file" = "$twin.list" ] && continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$tmp"
  done
  if [ -s "$tmp" ]; then as_root cp "$tmp" "$twin.list"; fi
  rm -f "$tmp"
  log "added deb-src entries; updating the package lists"
  as_root apt-get update >&2
}

# The versions apt offers for a source package, newest first.
offered_versions() {
  remaining=$(apt-cache showsrc "$1" | awk -v p="$1" '/^Package:/ { ok = ($2 == p) } ok && /^Version:/ { print $2 }' | sort -u)
  while [ -n "$remaining" ]; do
    best=""
    for v in $remaining; do
      if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done
    echo "$best"
    remaining=$(printf '%s\n' "$remaining" | grep -vxF "$best" || true)
  done
}

cache_key() {
  {
    for source in $sources; do echo "$source $(offered_versions "$source" | tr '\n' ' ')"; done
    dpkg-query -W -f='${Version}\n' googletest
    x86_64-w64-mingw32-g++-posix --version | head -n 1
    cmake --version | head -n 1
    cat "$toolchain" "$0" "$here/sdl2-checks.cmake"
  } | sha256sum | cut -c 1-16
}

# Downloads and unpacks the newest offered version that the mirror still has; prints its folder.
fetch_source() {
  source=$1
  mkdir -p "$work/src/$source"
  for version in $(offered_versions "$source"); do
    if (cd "$work/src/$source" && apt-get source --only-source "$source=$version" >&2); then
      echo "$source $version" >>"$prefix/versions.txt"
      dir=$(find "$work/src/$source" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      # The licence texts travel with the program that links the library.
      mkdir -p "$prefix/share/licenses/$source"
      cp "$dir/debian/copyright" "$prefix/share/licenses/$source/copyright"
      echo "$dir"
      return 0
    fi
    log "$source $version did not download; trying an older one"
    rm -rf "${work:?}/src/$source"/*
  done
  log "no version of $source could be downloaded"
  return 1
}

configure_and_build() {
  name=$1 source_dir=$2
  shift 2
  cmake -S "$source_dir" -B "$work/build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKESSARIA_DEPS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
}

# A static-only prefix: pkg-config's private libraries are always needed, so they join Libs.
fold_private_libs() {
  pc=$1
  private=$(sed -n 's/^Libs\.private:[[:space:]]*//p' "$pc")
  sed -i --follow-symlinks -e '/^Libs\.private:/d' -e "s|^Libs:.*|& $private|" "$pc"
}

build_zlib() {
  dir=$(fetch_source zlib)
  # Debian's source has no win32/ folder, which the DLL needs: build the static library only.
  configure_and_build zlib "$dir"
  cmake --build "$work/build/zlib" --target zlibstatic -j"$jobs" >&2
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  cp "$work/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$dir/zlib.h" "$work/build/zlib/zconf.h" "$prefix/include/"
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$dir/zlib.h")
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library (static)
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
}

build_libpng() {
  dir=$(fetch_source libpng1.6)
  configure_and_build libpng "$dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  cmake --build "$work/build/libpng" -j"$jobs" >&2
  cmake --install "$work/build/libpng" >&2
  # Its .pc file leaves zlib out of a static link.
  for pc in "$prefix"/lib/pkgconfig/libpng*.pc; do
    [ -L "$pc" ] && continue
    fold_private_libs "$pc"
    grep -q '^Requires' "$pc" || echo 'Requires: zlib' >>"$pc"
  done
}

# The toolchain's packages as sdl2-checks.cmake names them.
toolchain_versions() {
  dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev |
    paste -s -d ',' | sed 's/,/, /'
}

build_sdl2() {
  dir=$(fetch_source libsdl2)
  # SDL2's configure checks, about a minute of CPU, are answered by the seed while the toolchain
  # is the one they were taken with.
  seed=""
  if [ "$(sed -n 's/^# toolchain: //p' "$here/sdl2-checks.cmake")" = "$(toolchain_versions)" ]; then
    seed=$here/sdl2-checks.cmake
  else
    log "the toolchain is not the one of sdl2-checks.cmake: SDL2 runs its own configure checks"
  fi
  configure_and_build sdl2 "$dir" ${seed:+-C "$seed"} -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF
  cmake --build "$work/build/sdl2" -j"$jobs" >&2
  cmake --install "$work/build/sdl2" >&2
  # SDL2main, its main macro and -mwindows stay out: the game chooses its own entry point and
  # subsystem, and the tests stay console programs.
  pc=$prefix/lib/pkgconfig/sdl2.pc
  fold_private_libs "$pc"
  sed -i -e 's/ -lSDL2main//g' -e 's/ -mwindows//g' -e 's/ -Dmain=SDL_main//g' "$pc"
}

build_sdl2_mixer() {
  dir=$(fetch_source libsdl2-mixer)
  # WAVE and MP3 (through the bundled dr_mp3) only; nothing else is needed or downloaded.
  configure_and_build sdl2_mixer "$dir" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON \
    -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  cmake --build "$work/build/sdl2_mixer" -j"$jobs" >&2
  cmake --install "$work/build/sdl2_mixer" >&2
  # Its static build writes no .pc file.
  set -- "$prefix"/lib/libSDL2_mixer*.a
  lib=${1##*/}
  lib=${lib#lib}
  lib=${lib%.a}
  version=$(grep '^libsdl2-mixer ' "$prefix/versions.txt" | cut -d ' ' -f 2 | sed 's/[+-].*//')
  cat >"$prefix/lib/pkgconfig/SDL2_mixer.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SDL2_mixer
Description: mixer library for Simple DirectMedia Layer (static; WAVE and MP3)
Version: $version
Requires: sdl2
Libs: -L\${libdir} -l$lib
Cflags: -I\${includedir}/SDL2
PC
}

build_googletest() {
  configure_and_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  cmake --build "$work/build/googletest" -j"$jobs" >&2
  cmake --install "$work/build/googletest" >&2
  echo "googletest $(dpkg-query -W -f='${Version}' googletest)" >>"$prefix/versions.txt"
}

# Static linking also puts mingw-w64's runtime (winpthreads, CRT start-up) and GCC's runtime
# libraries into the program: their licence texts go along.
copy_toolchain_licenses() {
  for package in mingw-w64-x86-64-dev gcc-mingw-w64-base; do
    mkdir -p "$prefix/share/licenses/$package"
    cp "/usr/share/doc/$package/copyright" "$prefix/share/licenses/$package/copyright"
  done
}

# What the full key depends on apart from the mirror's source versions: the installed tools,
# the package lists' dates, the toolchain file and this script. While none of them changes, the
# prefix recorded under this key is still the right one, and apt-cache (seconds) is not asked.
local_key() {
  {
    # shellcheck disable=SC2086
    dpkg-query -W -f='${Package} ${Version}\n' $packages 2>/dev/null
    find /var/lib/apt/lists/ -maxdepth 1 -iname '*sources*' -printf '%f %s %T@\n' 2>/dev/null |
      sort
    cat "$toolchain" "$0" "$here/sdl2-checks.cmake"
  } | sha256sum | cut -c 1-16
}

install_packages
stamp=$cache_root/win64-known-$(local_key)
if [ -f "$stamp" ]; then
  prefix=$(cat "$stamp")
  if [ -f "$prefix/.complete" ] && [ -f "$prefix/versions.txt" ]; then
    echo "$prefix" >&3
    exit 0
  fi
fi
ensure_deb_src
key=$(cache_key)
prefix=$cache_root/win64-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix" >"$cache_root/win64-known-$(local_key)"
  echo "$prefix" >&3
  exit 0
fi

as_root mkdir -p "$cache_root"
[ -w "$cache_root" ] || as_root chown "$(id -u):$(id -g)" "$cache_root"
# One build at a time per cache; a half-built prefix (no .complete) is started afresh.
exec 9>"$cache_root/.win64.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
  log "building the Windows libraries into $prefix"
  work=$cache_root/work-$key
  rm -rf "$prefix" "$work"
  mkdir -p "$prefix" "$work"
  started=$(date +%s)
  build_zlib
  build_libpng
  build_sdl2
  build_sdl2_mixer
  build_googletest
  copy_toolchain_licenses
  rm -rf "$work"
  touch "$prefix/.complete"
  log "done in $(($(date +%s) - started)) s"
fi
# ensure_deb_src may have updated the lists: name the stamp after them as they are now.
echo "$prefix" >"$cache_root/win64-known-$(local_key)"
echo "$prefix" >&3
