#!/bin/sh
# The real game under Xvfb on a 1920x1080 screen, one case per run:
#   window  - the window opens at 1280x960; PrintScreen leaves one 640x480 PNG in screenshots/;
#             two presses of F5 leave Wav=191 in config.ini after Esc, and the window's size is
#             remembered in section Video.
#   keys    - with [Keys] Quit=Q, Esc no longer ends the game and Q ends it with status 0.
#   options - an unknown option prints the usage on stderr and ends with 2, writing nothing.
# Usage: xvfb_comforts_test.sh <case> <kessaria binary> <source folder>
set -eu
. "$(dirname "$0")/../support/xvfb_session.sh"
in_xvfb 1920x1080 "$0" "$@"
case_name=$1
game=$2
# Width and height of a PNG from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }

enter_work_folder "$3"
case "$case_name" in
window)
  # shellcheck disable=SC2119 # the game's arguments are optional
  start_game
  size=$(window_size)
  [ "$size" = 1280x960 ] || fail "the window is $size, not 1280x960"
  press Print
  press F5
  press F5
  # shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
  wait_for '[ "$(ls screenshots 2>/dev/null | wc -l)" -ge 1 ]' || fail "no screenshot"
  press Escape
  expect_end Esc
  [ "$(find screenshots -type f | wc -l)" -eq 1 ] || fail "not one screenshot: $(ls screenshots)"
  shot=screenshots/$(ls screenshots)
  echo "$shot" | grep -Eq '^screenshots/kessaria-[0-9]{8}-[0-9]{6}-[0-9]{3}\.png$' ||
    fail "screenshot named $shot"
  [ "$(png_size "$shot")" = 640x480 ] || fail "the screenshot is $(png_size "$shot")"
  grep -qx 'Wav=191' config.ini || fail "config.ini: $(cat config.ini)"
  grep -qx 'Music=255' config.ini || fail "config.ini: $(cat config.ini)"
  { grep -qx 'Width=1280' config.ini && grep -qx 'Height=960' config.ini; } ||
    fail "the window's size is not remembered: $(cat config.ini)"
  ;;
keys)
  printf '[Keys]\nQuit=Q\n' >config.ini
  # shellcheck disable=SC2119 # the game's arguments are optional
  start_game
  press Escape
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "Esc still ended the game"
  press q
  expect_end Q
  ;;
options)
  status=0
  "$game" --bogus >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] || fail "status $status for an unknown option"
  grep -q -- '--scale N' err.txt || fail "no usage on stderr: $(cat err.txt)"
  [ ! -s out.txt ] || fail "output on stdout: $(cat out.txt)"
  { [ ! -e config.ini ] && [ ! -e hisc.sav ]; } || fail "files written: $(ls)"
  "$game" --version | grep -q '^kessaria ' || fail "--version"
  "$game" --help | grep -q -- '--fullscreen' || fail "--help"
  { [ ! -e config.ini ] && [ ! -e hisc.sav ]; } || fail "files written: $(ls)"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "$case_name: ok"
