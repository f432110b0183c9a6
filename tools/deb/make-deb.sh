#!/bin/sh
# Builds kessaria_<version>_amd64.deb with CPack in BUILD_DIR (default build-deb), checks it with
# lintian (no errors allowed), then installs, removes and purges it in a scratch dpkg root.
# --list prints the Debian packages it installs when missing.
set -eu
packages="lintian dpkg-dev fakeroot"
if [ "${1:-}" = "--list" ]; then
  echo "$packages"
  exit 0
fi
cd "$(dirname "$0")/../.."
build=${1:-build-deb}
jobs=${JOBS:-2}

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi
  $sudo apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi

# A game's launcher goes to /usr/games (Debian policy; lintian checks it). Only what the package
# installs is built (the game and its compressed changelog), not the project's tools; a target
# the package installs but this leaves unbuilt makes cpack fail.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESSARIA_TESTS=OFF -DKESSARIA_BENCH=OFF \
  -DCMAKE_INSTALL_BINDIR=games -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" -j"$jobs" --target kessaria kessaria_changelog
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/packages/kessaria_*_amd64.deb)
echo "== $deb"
dpkg-deb --field "$deb"
lintian --fail-on error "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has none of the libraries, so dependencies are not checked there.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >/dev/null
for file in usr/games/kessaria usr/libexec/kessaria/kessaria usr/share/kessaria/res/img/howto.png \
  usr/share/applications/kessaria.desktop usr/share/doc/kessaria/copyright; do
  [ -e "$root/$file" ] || { echo "not installed: /$file" >&2; exit 1; }
done
dpkg --root="$root" --force-script-chrootless -r kessaria >/dev/null
[ ! -e "$root/usr/games/kessaria" ] || { echo "still there after removal: /usr/games/kessaria" >&2; exit 1; }
dpkg --root="$root" --force-script-chrootless -P kessaria >/dev/null
left=$(find "$root/usr" -type f 2>/dev/null | wc -l)
[ "$left" -eq 0 ] || { echo "files left after purge: $left" >&2; exit 1; }
echo "== installed, removed and purged in a scratch root"
