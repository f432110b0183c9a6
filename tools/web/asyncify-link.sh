#!/bin/sh
# Link launcher of the web build: runs the link command it is given and fails it when Asyncify's
# function list names a function the program does not have (a rename or an inlined function),
# printing the names, so no function silently drops out of the instrumented set.
#
#   asyncify-link.sh LINK-COMMAND...
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>"$out"
status=$?
cat "$out" >&2
stale=$(grep -E 'Asyncify (onlylist|addlist|removelist) contained a non-' "$out")
if [ -n "$stale" ]; then
  echo "asyncify-link: the Asyncify list names functions this link does not have:" >&2
  printf '%s\n' "$stale" | sed 's/.*contained a non-[a-z -]*: /  /' >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
