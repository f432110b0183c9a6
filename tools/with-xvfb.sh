#!/bin/sh
# Runs a command on an Xvfb screen of its own, then stops the server; exits with the command's
# status. Xvfb picks the display itself (-displayfd): the first number whose lock file and
# sockets are all free, found and taken in one step by the server. Choosing by the lock files in
# /tmp alone, as xvfb-run -a does, lets two runs started at once take the same number, and in a
# chroot that shares the host's network namespace a display the host uses (its abstract socket)
# looks free.
#   with-xvfb.sh [-s SERVER_ARGS] COMMAND [ARGS...]
# SERVER_ARGS: Xvfb's options, split at spaces (e.g. "-screen 0 1024x768x24"). The command gets
# DISPLAY, and XAUTHORITY naming a cookie only this server takes.
set -eu
server_args=
if [ "${1:-}" = -s ]; then
  server_args=${2:?"usage: $0 [-s SERVER_ARGS] COMMAND [ARGS...]"}
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s SERVER_ARGS] COMMAND [ARGS...]" >&2; exit 2; }

dir=$(mktemp -d)
xvfb=
# shellcheck disable=SC2317 # run by the trap
stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server reads every cookie in its file whatever display it names; the client's entry, for
# the display the server took, is added once that is known.
: >"$dir/auth"
xauth -q -f "$dir/auth" add :0 . "$cookie"
# The server writes its display number to the file once it takes connections. -noreset: by
# default the server resets when its last client leaves, and a client connecting meanwhile is
# refused; a test that polls for a window (xdotool, xwininfo) while the program under test starts
# would then race the program's own connection.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/auth" $server_args 3>"$dir/display" \
  >"$dir/xvfb.log" 2>&1 </dev/null &
xvfb=$!
tries=0
until grep -qx '[0-9][0-9]*' "$dir/display"; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 300 ]; then
    echo "with-xvfb: Xvfb did not start; its output:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
display=:$(cat "$dir/display")
xauth -q -f "$dir/auth" add "$display" . "$cookie"

status=0
DISPLAY=$display XAUTHORITY=$dir/auth "$@" || status=$?
exit "$status"
