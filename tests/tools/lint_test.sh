#!/bin/sh
# make lint on a small scratch checkout: it passes with one clean file of each kind (a script
# known by its #! line alone and a page template with a placeholder among them), and with one
# finding of each kind planted it fails, naming every check, file and finding.
# Usage: lint_test.sh <source folder>
set -u
SRC=$1
. "$(dirname "$0")/../support/temp_folder.sh"

tree=$T/tree
mkdir -p "$tree/docs" "$tree/src/files" "$tree/src/app" "$tree/src/platform/page" "$tree/tools" \
  "$tree/tests/web"
cp "$SRC/.clang-format" "$SRC/.shellcheckrc" "$SRC/.flake8" "$tree/"
cp "$SRC/docs/map.md" "$tree/docs/"
printf '// A clean unit.\nint Answer() {\n  return 42;\n}\n' >"$tree/src/files/answer.cpp"
printf '// The program.\n#include "files/answer.h"\n' >"$tree/src/app/main.cpp"
# shellcheck disable=SC2016 # the script's own words
printf '#!/bin/sh\n# A clean script without a suffix.\nset -eu\necho "$1"\n' >"$tree/tools/greet"
printf '"""A clean tool."""\n\nprint("hello")\n' >"$tree/tools/hello.py"
printf '"use strict";\nconst answer = 42;\nmodule.exports = { answer };\n' \
  >"$tree/tests/web/answer.test.js"
printf '"use strict";\nconst kFiles = @PAGE_FILES@;\nself.files = kFiles;\n' \
  >"$tree/src/platform/page/sw.js.in"
git -C "$tree" init -q || fail "git init"

lint() {
  "$SRC/tools/lint/lint.sh" "$tree" >"$T/out" 2>&1
}
lint || { cat "$T/out"; fail "the clean scratch tree does not pass"; }
grep -q "all 5 checks passed" "$T/out" || { cat "$T/out"; fail "no word that all checks passed"; }
echo "ok: a clean tree passes"

# One finding of each kind, all planted at once: each check must still run and name its own.
printf '#include "app/main.h"\n' >>"$tree/src/files/answer.cpp"
printf '// Badly laid out.\nint  Twice(int x){return 2*x;}\n' >"$tree/src/app/twice.cpp"
# shellcheck disable=SC2016 # as above
printf 'cp $1 backup\n' >>"$tree/tools/greet"
printf 'import os\n' >>"$tree/tools/hello.py"
printf 'const unused = 1;\n' >>"$tree/tests/web/answer.test.js"
printf 'const later = 2;\n' >>"$tree/src/platform/page/sw.js.in"
status=0
lint || status=$?
[ "$status" -eq 1 ] || { cat "$T/out"; fail "lint ended with $status on planted findings"; }

# expect <what> <pattern>: the output names it.
expect() {
  grep -Eq -- "$2" "$T/out" || { cat "$T/out"; fail "$1 not named"; }
  echo "ok: $1"
}
expect "the include up the order" "^src/files/answer.cpp:5: includes app/main.h, which runs up"
expect "the unformatted C++" "^src/app/twice.cpp:2:.*code should be clang-formatted"
expect "an unquoted word in a script known by its #! line" "^tools/greet:5:4: .*\[SC2086\]"
expect "the unused Python import" "^tools/hello.py:4:1: F401 'os' imported but unused"
expect "the unused JavaScript constant" "'unused' is assigned a value but never used"
expect "the JavaScript file" "/tests/web/answer.test.js$"
expect "the unused constant in the template" "'later' is assigned a value but never used"
expect "the template" "/src/platform/page/sw.js.in$"
for check in "include order" "C++ format" "shell" "JavaScript" "Python"; do
  grep -qF -- "== lint failed: $check" "$T/out" || { cat "$T/out"; fail "$check not named failed"; }
done
echo "ok: every check named failed"
echo "lint: all checks passed"
