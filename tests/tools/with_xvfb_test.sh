#!/bin/sh
# tools/with-xvfb.sh gives each run a display of its own: several runs started at once each see
# their own screen, and a display whose abstract socket is taken while its lock file is absent
# (what a chroot sees of the host's servers) is passed over. The command's status comes back and
# no server is left running.
# Usage: with_xvfb_test.sh <source folder>
set -u
run=$1/tools/with-xvfb.sh
. "$(dirname "$0")/../support/temp_folder.sh"
holder=
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null; fi
  remove_temp_folder
}
trap cleanup EXIT

# Takes the abstract sockets of the first five display numbers without a lock file from 0 and
# from 99 (where searches start), as the servers of a host that shares them would, and lists
# the numbers taken.
python3 -c '
import os, socket, sys, time
held = []
for start in (0, 99):
    count = 0
    for n in range(start, start + 64):
        if count == 5:
            break
        if os.path.exists("/tmp/.X%d-lock" % n):
            continue
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.bind("\0/tmp/.X11-unix/X%d" % n)
            s.listen(1)
        except OSError:
            continue
        held.append((n, s))
        count += 1
open(sys.argv[1], "w").write(" ".join(str(n) for n, _ in held) + "\n")
time.sleep(600)
' "$T/held" &
holder=$!
i=0
until [ -s "$T/held" ]; do
  i=$((i + 1))
  [ "$i" -lt 100 ] || fail "the socket holder did not start"
  sleep 0.1
done

# Four runs at once, each on a screen of its own size: each must find its own size on its
# display, and none may land on a held number.
for width in 640 800 1024 1280; do
  # shellcheck disable=SC2016 # the inner shell expands them
  "$run" -s "-screen 0 ${width}x480x24" sh -c '
    xwininfo -root | awk "/Width:/ { print \$2 }" >"$1"
    echo "${DISPLAY#:}" >"$1.display"' run "$T/width-$width" &
  runs="${runs:-} $!"
done
for pid in $runs; do wait "$pid" || fail "a run at once with others failed"; done
read -r held_numbers <"$T/held"
for width in 640 800 1024 1280; do
  [ "$(cat "$T/width-$width" 2>/dev/null)" = "$width" ] ||
    fail "the ${width}-wide run saw width '$(cat "$T/width-$width" 2>/dev/null)'"
  display=$(cat "$T/width-$width.display")
  for taken in $held_numbers; do
    [ "$display" != "$taken" ] || fail "a run took display :$display, whose socket was in use"
  done
done
[ "$(sort -u "$T"/*.display | wc -l)" -eq 4 ] || fail "two runs shared a display"

# The command's status comes back; the server and its folder are gone afterwards.
status=0
# shellcheck disable=SC2016 # the inner shell expands them
"$run" sh -c 'echo "$DISPLAY" >"$1"; exit 7' run "$T/last" || status=$?
[ "$status" -eq 7 ] || fail "status $status instead of the command's 7"
display=$(cat "$T/last")
[ ! -e "/tmp/.X${display#:}-lock" ] || fail "the server of $display is still running"

# A server that cannot start is reported, and the command does not run.
status=0
"$run" -s "-no-such-option" touch "$T/ran" 2>"$T/err" || status=$?
{ [ "$status" -ne 0 ] && [ ! -e "$T/ran" ]; } || fail "a server that did not start ran the command"
grep -q "Xvfb did not start" "$T/err" || fail "no word of the failed server: $(cat "$T/err")"
echo "with-xvfb: all cases pass"
