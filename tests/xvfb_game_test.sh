#!/bin/sh
# The real game under Xvfb: a damaged hisc.sav shows the message box, Return on the box
# dismisses it, the title plays, and Esc ends the game with status 0.
# Usage: xvfb_game_test.sh <kessaria binary> <source folder>
set -eu
if [ "${KESSARIA_IN_XVFB:-}" != 1 ]; then
  KESSARIA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
game=$1
source=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  xwininfo -root -children >&2 || true
  exit 1
}
# Waits up to 10 s for a shell condition.
wait_for() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || return 1
    sleep 0.1
  done
}
# The message box: the one top-level window without a name or class.
box() { xwininfo -root -children | awk '/\(has no name\): \(\)/ {print $1; exit}'; }

cd "$work"
ln -s "$source/res" res
printf 'damaged' >hisc.sav
SDL_AUDIODRIVER=dummy "$game" >game.log 2>&1 &
pid=$!

wait_for '[ -n "$(box)" ]' || fail "no message box"
# The box may be shown before it reads keys (a slow, sanitised build): press again until it goes.
tries=0
until [ -z "$(box)" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 20 ] || fail "Return did not dismiss the message box"
  xdotool windowfocus --sync "$(box)" key Return 2>/dev/null || true
  sleep 0.5
done
wait_for 'xdotool search --name "^Kessaria$" >/dev/null' || fail "the title did not start"
window=$(xdotool search --name "^Kessaria$" | head -n 1)
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended before Esc"
xdotool windowfocus --sync "$window" key Escape
wait_for '! kill -0 "$pid" 2>/dev/null' || fail "Esc did not end the game"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo "message box, title and Esc: ok"
