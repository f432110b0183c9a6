#!/bin/sh
# tools/web/asyncify-link.sh with Debian's emcc: a link whose Asyncify list names a function the
# program lacks (a planted name, and one the optimiser inlined) fails and names both; the same
# link with only names it has passes. Run by make web-test.
set -u
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
HERE=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "FAIL: $*"
  exit 1
}
cat >"$T/wait.c" <<'C'
#include <emscripten.h>
static int Step(int i) { emscripten_sleep(1); return i + 1; }
int main(void) { int n = 0; for (int i = 0; i < 3; ++i) n = Step(n); return n == 3 ? 0 : 1; }
C
link() {
  NODE_PATH=/usr/share/nodejs "$HERE/asyncify-link.sh" emcc -O2 "$T/wait.c" -o "$T/wait.js" \
    -sASYNCIFY "-sASYNCIFY_ONLY=@$1" --profiling-funcs >"$T/out" 2>&1
}

printf 'main\nStep\nPlantedStale*\n' >"$T/stale.txt"
if link "$T/stale.txt"; then
  fail "a link with stale names passed: $(cat "$T/out")"
fi
for name in 'PlantedStale\*' 'Step'; do
  grep -q "^  $name " "$T/out" || fail "the failed link did not name $name: $(cat "$T/out")"
done
echo "ok: a stale name fails the link, named"

printf 'main\n' >"$T/good.txt"
link "$T/good.txt" || fail "a link with a good list failed: $(cat "$T/out")"
echo "ok: a list of existing names links"
