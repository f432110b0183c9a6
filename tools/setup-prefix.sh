#!/bin/sh
# Runs a set-up script (tools/web/build-deps.sh, tools/windows/setup.sh) and prints the prefix it
# printed, after checking that its stdout was exactly one line naming an existing folder.
#
#   tools/setup-prefix.sh SCRIPT [ARGS...]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 SCRIPT [ARGS...]" >&2; exit 2; }
script=$1
out=$("$@") || { echo "$script failed" >&2; exit 1; }
lines=$(printf '%s\n' "$out" | wc -l)
if [ -z "$out" ] || [ "$lines" -ne 1 ] || [ ! -d "$out" ]; then
  echo "$script printed something other than one existing folder on stdout:" >&2
  printf '%s\n' "$out" | head -n 5 | sed 's/^/  | /' >&2
  exit 1
fi
echo "$out"
