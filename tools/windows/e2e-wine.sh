#!/bin/sh
# The real kessaria.exe from the zip under wine in Xvfb, with no sound device: a damaged hisc.sav
# is reported in a warning box and deleted, the title shows (pixels checked), Esc ends the game
# with 0, config.ini is written with CRLF lines; a hisc.sav with bests is rewritten in its
# canonical form at exit (a save over an existing file) and loads again on a second start.
# Usage: e2e-wine.sh <kessaria-<version>-win64.zip>
set -eu
if [ "${KESSARIA_IN_XVFB:-}" != 1 ]; then
  KESSARIA_IN_XVFB=1 exec "$(dirname "$0")/../with-xvfb.sh" -s "-screen 0 1024x768x24" "$0" "$@"
fi
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -f "$zip" ] || { echo "e2e-wine: no zip at $1 (make windows builds it)" >&2; exit 1; }

# A prefix of its own: the wine server here runs on this Xvfb display only.
export WINEPREFIX="${KESSARIA_DEPS_CACHE:-/var/cache/kessaria-deps}/wine64-e2e"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No SDL drivers named: SDL picks its Windows drivers, and wine has no sound device here.
unset SDL_AUDIODRIVER SDL_VIDEODRIVER
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  $wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  tail -n 20 "$work/game.log" >&2 2>/dev/null || true
  xwininfo -root -children >&2 || true
  exit 1
}
# Waits up to 30 s for a shell condition.
wait_for() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    [ "$i" -lt 300 ] || return 1
    sleep 0.1
  done
}
game_window() { xdotool search --onlyvisible --name '^Kessaria$' 2>/dev/null | head -n 1; }
# The warning box: a mapped window of the game, larger than wine's 1x1 helpers, without a title.
box_window() {
  for w in $(xdotool search --onlyvisible --classname kessaria.exe 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -gt 1 ] && [ "$HEIGHT" -gt 1 ] && { echo "$w"; return; }
  done
}
# Keys go to the window wine sees as active: a click on it makes it so (there is no window
# manager), then the key goes to it.
press() {
  xdotool mousemove --window "$1" 20 20 click 1
  sleep 0.3
  xdotool key --clearmodifiers "$2"
}
start_game() {
  ( cd "$game_dir" && exec "$wine" kessaria.exe ) >"$work/game.log" 2>&1 &
  pid=$!
}
end_game() {
  # shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
  wait_for '[ -n "$(game_window)" ]' || fail "no game window"
  window=$(game_window)
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "the game ended before Esc"
  press "$window" Escape
  # shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
  wait_for '! kill -0 "$pid" 2>/dev/null' || fail "Esc did not end the game"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

mkdir -p "$WINEPREFIX"
# Started here with its output away from the caller (ctest waits for every holder of its pipe).
$wineserver -p </dev/null >/dev/null 2>&1
$wine wineboot </dev/null >/dev/null 2>&1
cd "$work"
cmake -E tar xf "$zip"
game_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'kessaria-*' | head -n 1)
[ -f "$game_dir/kessaria.exe" ] || fail "no kessaria.exe in the zip"

# 1. A damaged hisc.sav: the box, then the title, then Esc.
printf 'damaged' >"$game_dir/hisc.sav"
start_game
# shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
wait_for '[ -n "$(box_window)" ]' || fail "no warning box for the damaged hisc.sav"
# Return on the box closes it; a key sent before the box has the focus is lost, so again.
for _ in 1 2 3 4 5; do
  [ -n "$(box_window)" ] || break
  press "$(box_window)" Return
  sleep 2
done
[ -z "$(box_window)" ] || fail "Return did not close the warning box"
# shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
wait_for '[ ! -e "$game_dir/hisc.sav" ]' || fail "the damaged hisc.sav was not deleted"
# shellcheck disable=SC2016 # wait_for evaluates the condition when it runs it
wait_for '[ -n "$(game_window)" ]' || fail "no game window after the box"
sleep 3
window=$(game_window)
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$work/title.png"
colours=$(convert "$work/title.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -format %k info:)
{ [ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 480 ]; } || fail "the window is ${WIDTH}x${HEIGHT}, not 640x480"
[ "$colours" -ge 64 ] || fail "the title picture is not drawn ($colours colours in the window)"
echo "warning box, hisc.sav deleted, title drawn ($colours colours): ok"
end_game
echo "Esc ended the game with 0: ok"

# 2. config.ini: new, every line ending in CRLF.
[ -f "$game_dir/config.ini" ] || fail "no config.ini"
lines=$(wc -l <"$game_dir/config.ini")
crlf=$(grep -c "$(printf '\r')\$" "$game_dir/config.ini" || true)
{ [ "$lines" -ge 3 ] && [ "$crlf" -eq "$lines" ]; } || fail "config.ini lines: $lines, with CRLF: $crlf"
echo "config.ini with CRLF lines: ok"

# 3. Bests of 1000 and 250 in the wider form: rewritten at exit over the existing file, in the
# canonical form with the bytes past the record kept, and read again without a box.
printf 'tovrekABC\000\350\003\000\000\372\000\000\000' >"$game_dir/hisc.sav"
expected=$(printf 'tovrek\000\350\003\000\000\372\000\000\000\000\000\000' | od -An -tx1)
start_game
end_game
[ "$(od -An -tx1 "$game_dir/hisc.sav")" = "$expected" ] || fail "hisc.sav was not rewritten: $(od -An -tx1 "$game_dir/hisc.sav")"
start_game
sleep 3
[ -z "$(box_window)" ] || fail "the saved hisc.sav was reported on the second start"
end_game
[ "$(od -An -tx1 "$game_dir/hisc.sav")" = "$expected" ] || fail "hisc.sav changed on the second start"
echo "hisc.sav saved over the old file and kept across a second start: ok"
