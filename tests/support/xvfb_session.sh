# shellcheck shell=sh
# What every test of the real game under Xvfb does: re-run itself on an Xvfb screen, work in a
# temporary folder with the game's res/ linked in, start the game and wait for its window, press
# keys, and wait for the end. Sourced by POSIX sh scripts, which set game to the game's binary;
# the game's output goes to game.log.
#   in_xvfb WxH "$0" "$@"   re-runs the script on an Xvfb screen of its own of that size (first
#                           line; tools/with-xvfb.sh picks a free display)
#   enter_work_folder SRC   makes the temporary folder the current one, removed at exit
#   start_game ARGS...      starts the game in the background and waits for its window
#   press KEY               sends one key to the game's window
#   window_size             prints the size of the game's window, WxH
#   message_box             prints the id of the message box, if one is shown
#   expect_end WHAT [TENTHS]  waits up to 20 s (or TENTHS tenths of a second) for the game to end
#                           with status 0
#   wait_for COND [TENTHS]  waits up to 20 s (or TENTHS tenths of a second) for a shell condition
#   fail MESSAGE            reports the failure with the game's output and the windows, exits 1

in_xvfb() {
  size=$1
  shift
  if [ "${KESSARIA_IN_XVFB:-}" != 1 ]; then
    KESSARIA_IN_XVFB=1 exec "$(dirname "$0")/../../tools/with-xvfb.sh" -s "-screen 0 ${size}x24" \
      "$@"
  fi
}

work=
pid=
window=
session_cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap session_cleanup EXIT

fail() {
  echo "FAIL${case_name:+ ($case_name)}: $*" >&2
  if [ -n "$work" ] && [ -f "$work/game.log" ]; then cat "$work/game.log" >&2; fi
  if [ -n "$pid" ]; then
    if kill -0 "$pid" 2>/dev/null; then
      echo "the game is still running" >&2
    else
      echo "the game has ended" >&2
    fi
  fi
  xwininfo -root -children >&2 || true
  exit 1
}

wait_for() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    [ "$i" -lt "${2:-200}" ] || return 1
    sleep 0.1
  done
}

enter_work_folder() {
  work=$(mktemp -d)
  cd "$work" || fail "cannot enter $work"
  ln -s "$1/res" res
}

# The game runs silent: a test machine has no sound card.
launch_game() {
  # shellcheck disable=SC2154 # game is the sourcing script's
  SDL_AUDIODRIVER=dummy "$game" "$@" >game.log 2>&1 &
  pid=$!
}

# A sanitizer build on a busy machine can take many seconds to open its first window.
wait_for_window() {
  wait_for 'xdotool search --name "^Kessaria$" >/dev/null' 600 || fail "the title did not start"
  window=$(xdotool search --name "^Kessaria$" | head -n 1)
  sleep 1
}

start_game() {
  launch_game "$@"
  wait_for_window
}

press() {
  xdotool windowfocus --sync "$window" key "$1"
  sleep 0.3
}

window_size() {
  xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# The message box: the one top-level window without a name or class.
message_box() { xwininfo -root -children | awk '/\(has no name\): \(\)/ {print $1; exit}'; }

expect_end() {
  # shellcheck disable=SC2016 # the condition is evaluated by wait_for
  wait_for '! kill -0 "$pid" 2>/dev/null' "${2:-200}" || fail "$1 did not end the game"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}
