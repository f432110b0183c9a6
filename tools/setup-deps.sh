#!/bin/sh
# Installs the Debian packages that are missing for playing (run) or for testing (test).
#
#   tools/setup-deps.sh run|board|lint|test|ci         install what is missing (as root, else sudo)
#   tools/setup-deps.sh --list run|board|lint|test|ci  print the packages, one line, for an
#                                                      administrator
#
# ci: what every step of .ci/run installs, in one round.
#
# Installing prints nothing on stdout: apt-get's output and the messages go to stderr.
set -eu

# Building and running the game.
RUN_PACKAGES="build-essential cmake pkg-config libsdl2-dev libsdl2-mixer-dev libpng-dev
zlib1g-dev libcurl4-openssl-dev"
# The leaderboard server, kessaria-board, on top: HTTP, JSON, SHA-256, ICU, SQLite and PostgreSQL
# (through SOCI).
BOARD_PACKAGES="$RUN_PACKAGES libcpp-httplib-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
libpq-dev libsoci-dev libicu-dev libboost1.81-dev"
# make lint: git lists the files, clang-format, shellcheck and flake8 check them, and npm installs
# ESLint (a machine whose node is not Debian's has an npm of its own).
LINT_PACKAGES="git python3 clang-format-14 shellcheck flake8"
command -v npm >/dev/null 2>&1 || LINT_PACKAGES="$LINT_PACKAGES npm"
# The tests, benchmarks and fuzzers on top: GoogleTest, Google Benchmark (LZ4 for a comparison
# figure, libspng against libpng), clang for the fuzzers, clang-tidy (make tidy), Xvfb with xdotool, xwininfo and the
# X fonts (the message box) for the real-window tests and tools/measure-cpu, the desktop file
# checkers, mold to link the test programs faster; the leaderboard server's libraries and the
# PostgreSQL server its tests start (amcheck from postgresql-contrib); slowhttptest and wrk for
# the attacks of the server's hostile test, brotli for the compressed twin of a file it serves.
TEST_PACKAGES="$BOARD_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev libspng-dev
clang libclang-rt-14-dev clang-tidy-14 xvfb xauth xdotool x11-utils xfonts-base desktop-file-utils appstream
mold postgresql postgresql-contrib slowhttptest wrk brotli"
# make lint's tools too, for the test of make lint.
TEST_PACKAGES="$TEST_PACKAGES $LINT_PACKAGES"

usage() {
  echo "usage: $0 [--list] run|board|lint|test|ci" >&2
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
  lint) PACKAGES=$LINT_PACKAGES ;;
  test) PACKAGES=$TEST_PACKAGES ;;
  # Everything CI's steps install (the Windows and web builds, the package checks, the page's
  # test), in one apt-get round rather than one per step.
  ci)
    here=$(cd "$(dirname "$0")" && pwd)
    # shellcheck disable=SC2046,SC2086
    PACKAGES=$(printf '%s\n' $TEST_PACKAGES $("$here/windows/setup.sh" --list) \
      $("$here/web/build-deps.sh" --list) $("$here/deb/make-deb.sh" --list) \
      $("$here/web/run-test.sh" --list) | awk '!seen[$0]++')
    ;;
  *) usage ;;
esac

if [ "$list" -eq 1 ]; then
  # shellcheck disable=SC2086
  echo $PACKAGES
  exit 0
fi

exec 1>&2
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
# Another install may be running (CI installs its later steps' packages in the background): wait
# for its lock rather than fail.
$SUDO apt-get -o DPkg::Lock::Timeout=900 update
# shellcheck disable=SC2086
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends $missing
