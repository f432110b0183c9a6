#!/usr/bin/env bash
# make lint: the include order of the rooms, clang-format on the C++, shellcheck on the shell,
# ESLint on the JavaScript and flake8 on the Python of a checkout. Every check runs; each names
# its findings (file and line), and the run fails naming the checks that found any.
#
#   tools/lint/lint.sh [ROOT]   (default: the checkout this script is in)
#
# The files are those git lists in ROOT, untracked ones included and ignored ones left out. The
# configurations are ROOT's (.clang-format, .shellcheckrc, .flake8); ESLint's is this folder's,
# with the npm packages it installs here once (package-lock.json) when they are missing or older.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "${1:-$HERE/../..}" && pwd)" || exit 2

if ! cmp -s "$HERE/package-lock.json" "$HERE/node_modules/.kessaria-lock" 2>/dev/null; then
  (cd "$HERE" && npm ci --no-audit --no-fund --loglevel=error) >&2 || exit 2
  cp "$HERE/package-lock.json" "$HERE/node_modules/.kessaria-lock"
fi

cd "$ROOT" || exit 2
files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard)
[ "${#files[@]}" -gt 0 ] || { echo "lint: git lists no files in $ROOT" >&2; exit 2; }

# Sorts the files by language: by suffix, else (a script with none, or a template) by its #! line.
cpp=() shell=() js=() js_templates=() python=()
for file in "${files[@]}"; do
  name=${file##*/}
  case "$file" in
    src/*.cpp | src/*.h | src/*.c | tests/*.cpp | tests/*.h | tests/*.c | bench/*.cpp | \
      bench/*.h | bench/*.c | fuzz/*.cpp | fuzz/*.h | fuzz/*.c | tools/*.cpp | tools/*.h | \
      tools/*.c) cpp+=("$file") ;;
    *.sh) shell+=("$file") ;;
    *.js | *.mjs | *.cjs | src/*.html) js+=("$file") ;;
    *.js.in) js_templates+=("$file") ;;
    *.py) python+=("$file") ;;
    *)
      # Only a name without a suffix, or the template of one (kessaria.in), may be a script.
      base=${name%.in}
      [[ $base == *.* ]] && continue
      first=""
      read -r first <"$file" || true
      case "$first" in
        '#!'*python*) python+=("$file") ;;
        '#!'*sh) shell+=("$file") ;;
      esac
      ;;
  esac
done

failed=()
# check <name> <command>...: runs one check, its findings on stdout; a failure is remembered.
check() {
  local name=$1
  shift
  echo "== lint: $name"
  if ! "$@"; then
    failed+=("$name")
  fi
}
# on <list> <command>...: the command on the files of the named list; with none, nothing to find.
on() {
  local -n list=$1
  shift
  [ "${#list[@]}" -gt 0 ] || return 0
  "$@" "${list[@]}"
}
# ESLint on the files, then on each template with its @PLACEHOLDERS@ as null (lines kept).
eslint_all() {
  local eslint=("$HERE/node_modules/.bin/eslint" --config "$HERE/eslint.config.mjs"
    --no-warn-ignored --max-warnings 0) status=0 template
  on js "${eslint[@]}" || status=1
  for template in "${js_templates[@]}"; do
    sed 's/@[A-Z_][A-Z0-9_]*@/null/g' "$template" |
      "${eslint[@]}" --stdin --stdin-filename "$template" || status=1
  done
  return "$status"
}

check "include order (tools/ci/check-layers.py)" python3 "$HERE/../ci/check-layers.py" "$ROOT"
check "C++ format (clang-format-14, ${#cpp[@]} files)" \
  on cpp clang-format-14 --dry-run -Werror
check "shell (shellcheck, ${#shell[@]} files)" on shell shellcheck -f gcc
check "JavaScript (ESLint, $((${#js[@]} + ${#js_templates[@]})) files)" eslint_all
check "Python (flake8, ${#python[@]} files)" on python flake8

if [ "${#failed[@]}" -gt 0 ]; then
  printf '== lint failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "== lint: all 5 checks passed"
