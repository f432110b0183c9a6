#!/bin/sh
# Runs clang-tidy with the checks of .clang-tidy over every unit of the native build (src/, tests/,
# tools/, bench/, fuzz/) and fails with its findings, each printed once.
#
#   tools/ci/run-clang-tidy.sh [file...]    all units, or only the given ones
#
# It configures a build folder of its own (TIDY_BUILD, default build-tidy) for the compile
# commands alone: without the tests' precompiled header, which is GCC's and which clang cannot
# read, and with the fuzz targets. Nothing is compiled. JOBS units at once (default 2).
# The per-system units of Windows and the web (*_windows.cpp, *_web.cpp) are not in a Linux build's
# compile commands and cannot be parsed here without those systems' headers: they are left out.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${TIDY_BUILD:-$ROOT/build-tidy}
JOBS=${JOBS:-2}
CLANG_TIDY=${CLANG_TIDY:-clang-tidy-14}
# Our own files, as a regular expression: the root's path is taken literally.
OURS="$(printf '%s' "$ROOT" | sed 's/[][\\.*^$+?(){}|]/\\&/g')/(src|tests|tools|bench|fuzz)/"

command -v "$CLANG_TIDY" >/dev/null || {
  echo "$CLANG_TIDY is missing: tools/setup-deps.sh test installs it" >&2
  exit 2
}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESSARIA_TESTS=ON \
  -DKESSARIA_BENCH=ON -DKESSARIA_FUZZ=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$BUILD.configure.log" 2>&1 || {
  cat "$BUILD.configure.log" >&2
  exit 2
}
rm -f "$BUILD.configure.log"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if [ "$#" -gt 0 ]; then
  for file in "$@"; do
    case $file in /*) echo "$file" ;; *) echo "$PWD/$file" ;; esac
  done >"$out/units"
else
  # Our units, largest first, so that the last to finish are short ones.
  python3 - "$BUILD/compile_commands.json" "$OURS" >"$out/units" <<'EOF'
import json, os, re, sys
ours = re.compile(sys.argv[2])
files = {e["file"] for e in json.load(open(sys.argv[1])) if ours.match(e["file"])}
for f in sorted(files, key=lambda f: -os.path.getsize(f)):
    print(f)
EOF
fi
count=$(wc -l <"$out/units")

# One log per unit; a unit with findings leaves its name in failed.
export CLANG_TIDY BUILD OURS out
# shellcheck disable=SC2016
tr '\n' '\0' <"$out/units" | xargs -0 -n 1 -P "$JOBS" sh -c '
  log="$out/$(echo "$1" | tr / _).log"
  "$CLANG_TIDY" -p "$BUILD" --quiet --header-filter="^$OURS" "$1" >"$log" 2>&1 ||
    echo "$1" >>"$out/failed"
' unit

if [ ! -s "$out/failed" ]; then
  echo "clang-tidy: $count units clean"
  exit 0
fi
# A finding in a header shows in every unit that includes it: each is printed once, with the
# lines that follow it (the source line, the caret, its notes).
# Whatever else a unit printed (a crash, a unit without compile commands) is printed as it stands.
sort "$out/failed" | while read -r unit; do
  echo "== unit $unit"
  cat "$out/$(echo "$unit" | tr / _).log"
done |
  awk '/^== unit / { show = 1; next }
       /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { show = !seen[$0]++; if (show) findings++ }
       /^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$/ { next }
       show { print }
       END { printf "clang-tidy: %d findings\n", findings }'
echo "clang-tidy: findings in $(wc -l <"$out/failed") of $count units (checks in .clang-tidy)"
exit 1
