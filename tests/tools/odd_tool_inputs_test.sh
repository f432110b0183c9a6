#!/bin/sh
# stage-sim --input, stage-sim --replay and rsf on odd input files: each ends at once with
# status 1 and one line on standard error, and leaves the file as it was.
# Usage: odd_tool_inputs_test.sh <stage-sim> <rsf>
set -u
SIM=$1
RSF=$2
. "$(dirname "$0")/../support/temp_folder.sh"

mkfifo "$T/fifo"
ln -s /dev/zero "$T/zero"
mkdir "$T/folder"
ln -s loop "$T/loop"
: >"$T/script-over-cap" && truncate -s $((16 * 1024 * 1024 + 1)) "$T/script-over-cap"
: >"$T/archive-over-cap" && truncate -s $((1024 * 1024 * 1024 + 1)) "$T/archive-over-cap"

# check <file> <command...>: status 1, one line on standard error, the file unchanged.
check() {
  file=$1
  shift
  before=$(stat -c '%F %s %i %Y' "$file" 2>/dev/null || readlink "$file")
  timeout 5 "$@" >/dev/null 2>"$T/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$* ended with $status"
  [ "$(wc -l <"$T/err")" -eq 1 ] || fail "$*: not one line: $(cat "$T/err")"
  after=$(stat -c '%F %s %i %Y' "$file" 2>/dev/null || readlink "$file")
  [ "$before" = "$after" ] || fail "$*: $file changed"
  echo "ok: $(cat "$T/err")"
}

for f in fifo zero folder loop script-over-cap; do
  check "$T/$f" "$SIM" --mode normal --seed 1 --frames 10 --input "$T/$f"
done
: >"$T/replay-over-cap" && truncate -s $((64 * 1024 * 1024 + 1)) "$T/replay-over-cap"
for f in fifo zero folder loop replay-over-cap; do
  check "$T/$f" "$SIM" --replay "$T/$f"
done
for f in fifo zero folder loop archive-over-cap; do
  check "$T/$f" "$RSF" list "$T/$f"
done
check /dev/zero "$RSF" list /dev/zero
grep -q "not a regular file" "$T/err" || fail "rsf on a device: $(cat "$T/err")"
