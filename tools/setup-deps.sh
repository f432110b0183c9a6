#!/bin/sh
# Installs the Debian packages that are missing for playing (run) or for testing (test).
#
#   tools/setup-deps.sh run|board|test         install what is missing (as root, else sudo)
#   tools/setup-deps.sh --list run|board|test  print the packages, one line, for an administrator
set -eu

# Building and running the game.
RUN_PACKAGES="build-essential cmake pkg-config libsdl2-dev libsdl2-mixer-dev libpng-dev
zlib1g-dev libcurl4-openssl-dev"
# The leaderboard server, kessaria-board, on top: HTTP, JSON, SHA-256, SQLite and PostgreSQL.
BOARD_PACKAGES="$RUN_PACKAGES libcpp-httplib-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
libpq-dev"
# The tests, benchmarks and fuzzers on top: GoogleTest, Google Benchmark (LZ4 for a comparison
# figure, libspng against libpng), clang for the fuzzers, Xvfb with xdotool, xwininfo and the
# X fonts (the message box) for the real-window tests and tools/measure-cpu, the desktop file
# checkers; the leaderboard server's libraries and the PostgreSQL server its tests start
# (amcheck from postgresql-contrib).
TEST_PACKAGES="$BOARD_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev libspng-dev
clang libclang-rt-14-dev xvfb xauth xdotool x11-utils xfonts-base desktop-file-utils appstream
postgresql postgresql-contrib"

usage() {
  echo "usage: $0 [--list] run|board|test" >&2
  exit 2
}

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
case "${1:-}" in
  run) PACKAGES=$RUN_PACKAGES ;;
  board) PACKAGES=$BOARD_PACKAGES ;;
  test) PACKAGES=$TEST_PACKAGES ;;
  *) usage ;;
esac

if [ "$list" -eq 1 ]; then
  # shellcheck disable=SC2086
  echo $PACKAGES
  exit 0
fi

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "Missing Debian packages:$missing" >&2
  echo "Without root or sudo they cannot be installed from here; ask an administrator to run:" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
