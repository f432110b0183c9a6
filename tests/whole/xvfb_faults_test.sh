#!/bin/sh
# Faults a player meets, with the real game under Xvfb on a 1920x1080 screen (no window
# manager), one case per run:
#   stop-box-TERM, stop-box-HUP - the damaged-hisc.sav box is up: the signal ends the box at
#                  once and the game within a second (ten in a sanitizer build) with status 0,
#                  the box's words go to stderr, config.ini is written.
#   hangup-in-game - SIGHUP during a game ends it like SIGTERM: status 0, config.ini written, the
#                  game kept in replays/.
#   no-display   - no DISPLAY, or one that does not answer: status 255 at once, one line on
#                  stderr, config.ini untouched.
#   no-res       - started from a folder without res/: status 255, one line naming the folder.
#   fullscreen   - F11 twice: the window's own size is saved, not the display's.
#   scale        - --scale 16: the window is capped to what the display takes, with one line.
# Usage: xvfb_faults_test.sh <case> <kessaria binary> <source folder>
set -eu
. "$(dirname "$0")/../support/xvfb_session.sh"
in_xvfb 1920x1080 "$0" "$@"
case_name=$1
game=$2
# Runs the game in the foreground: its status in $status, stderr in err.txt.
run_game() {
  status=0
  SDL_AUDIODRIVER=dummy "$@" >out.txt 2>err.txt || status=$?
}
lines() { grep -c '' "$1" || true; }
# A sanitizer build on a busy machine loads a scene many times slower: its bounds are longer.
if grep -q __asan_init "$game"; then slow=10; else slow=1; fi

enter_work_folder "$3"
config='[Volume]
Music=100
Wav=200

[Video]
Width=800
Height=600
'
case "$case_name" in
stop-box-TERM | stop-box-HUP)
  signal=${case_name#stop-box-}
  printf 'damaged' >hisc.sav
  launch_game
  # shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
  wait_for '[ -n "$(message_box)" ]' 600 || fail "no message box"
  sleep 0.5
  kill -"$signal" "$pid"
  # shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
  wait_for '[ -z "$(message_box)" ]' 10 || fail "the box outlived SIG$signal by a second"
  expect_end "SIG$signal with the box up" $((10 * slow))
  [ -z "$(message_box)" ] || fail "the message box outlived the game"
  grep -q '予期しないファイル形式です。' game.log || fail "the box's words are not on stderr"
  grep -q 'hisc.sav is not a save file' game.log || fail "no English line on stderr"
  grep -qx 'Wav=255' config.ini || fail "config.ini not written: $(cat config.ini 2>&1)"
  ;;
hangup-in-game)
  # A best of 7: no first play, so Z on the title starts a game at once.
  printf 'tovrek\000\007\000\000\000\000\000\000\000' >hisc.sav
  start_game
  sleep "$slow"  # the title takes keys once it has faded in
  press z
  sleep $((2 * slow))
  kill -HUP "$pid"
  expect_end "SIGHUP in a game" $((10 * slow))
  grep -qx 'Wav=255' config.ini || fail "config.ini not written: $(cat config.ini 2>&1)"
  [ "$(find replays -name '*.krp' 2>/dev/null | wc -l)" -eq 1 ] || fail "the game was not kept"
  ;;
no-display)
  printf '%s' "$config" >config.ini
  cp config.ini config.before
  # A session's own runtime folder, as a logged-in player has (the Wayland library complains
  # without one).
  mkdir -m 700 run
  export XDG_RUNTIME_DIR="$work/run"
  for display in unset :93; do
    if [ "$display" = unset ]; then
      run_game env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "$game"
    else
      run_game env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY="$display" "$game"
    fi
    [ "$status" -eq 255 ] || fail "DISPLAY $display: status $status"
    grep -v '^ALSA lib' err.txt >said.txt || true
    [ "$(lines said.txt)" -eq 1 ] || fail "DISPLAY $display: not one line: $(cat err.txt)"
    grep -q '^kessaria: no display' said.txt || fail "DISPLAY $display: $(cat err.txt)"
    cmp -s config.ini config.before || fail "DISPLAY $display: config.ini changed"
    { [ ! -e hisc.sav ] && [ ! -e replays ]; } || fail "DISPLAY $display: files written: $(ls)"
  done
  ;;
no-res)
  rm res
  printf '%s' "$config" >config.ini
  cp config.ini config.before
  run_game env SDL_VIDEODRIVER=dummy "$game"
  [ "$status" -eq 255 ] || fail "status $status without res/"
  [ "$(lines err.txt)" -eq 1 ] || fail "not one line: $(cat err.txt)"
  grep -q "^kessaria: no res folder .* in $(pwd -P)\|^kessaria: no res folder .* in $(pwd)" err.txt ||
    fail "the folder is not named: $(cat err.txt)"
  cmp -s config.ini config.before || fail "config.ini changed"
  ;;
fullscreen)
  start_game
  press F11
  sleep 1
  press F11
  sleep 1
  size=$(window_size)
  [ "$size" = 1280x960 ] || fail "after full screen and back the window is $size"
  press Escape
  expect_end Esc
  { grep -qx 'Width=1280' config.ini && grep -qx 'Height=960' config.ini &&
    grep -qx 'Fullscreen=0' config.ini; } || fail "config.ini: $(cat config.ini)"
  ;;
scale)
  start_game --scale 16
  size=$(window_size)
  [ "$size" = 1280x960 ] || fail "--scale 16 opened a $size window"
  press Escape
  expect_end Esc
  grep -q '^kessaria: --scale 16 .*scale 2 is used' game.log || fail "no line: $(cat game.log)"
  { grep -qx 'X=320' config.ini && grep -qx 'Y=60' config.ini; } || fail "config.ini: $(cat config.ini)"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "$case_name: ok"
