#!/bin/sh
# The real game under Xvfb: a damaged hisc.sav shows the message box, Return on the box
# dismisses it, the title plays, and Esc ends the game with status 0.
# Usage: xvfb_game_test.sh <kessaria binary> <source folder>
set -eu
. "$(dirname "$0")/../support/xvfb_session.sh"
in_xvfb 1024x768 "$0" "$@"
game=$1

enter_work_folder "$2"
printf 'damaged' >hisc.sav
launch_game

# shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
wait_for '[ -n "$(message_box)" ]' || fail "no message box"
# The box may be shown before it reads keys (a slow, sanitised build), and a busy X server may
# briefly list no box at all: press Return on the box until the game's own window takes its name.
tries=0
until xdotool search --name "^Kessaria$" >/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -le 40 ] || fail "Return did not dismiss the message box"
  shown=$(message_box)
  if [ -n "$shown" ]; then xdotool windowfocus --sync "$shown" key Return 2>/dev/null || true; fi
  sleep 0.5
done
[ -z "$(message_box)" ] || fail "the message box is still shown with the title"
wait_for_window
kill -0 "$pid" 2>/dev/null || fail "the game ended before Esc"
press Escape
expect_end Esc
echo "message box, title and Esc: ok"
