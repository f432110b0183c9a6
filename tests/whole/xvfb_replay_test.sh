#!/bin/sh
# Replays with the real game under Xvfb: a short game left with F12, then Esc, leaves one file in
# replays/; stage-sim --replay accepts it (0) and refuses a copy with a byte flipped or cut in
# half (1, one line), and so does kessaria --replay before opening a window; kessaria --replay
# plays the good one to its end by itself and ends with 0, leaving hisc.sav as it was.
# Usage: xvfb_replay_test.sh <kessaria binary> <stage-sim binary> <source folder>
set -eu
. "$(dirname "$0")/../support/xvfb_session.sh"
in_xvfb 1024x768 "$0" "$@"
game=$1
sim=$2

enter_work_folder "$3"
# A best of 7 in the normal mode: no first play, so Z on the title starts a game at once.
printf 'tovrek\000\007\000\000\000\000\000\000\000' >hisc.sav
cp hisc.sav hisc.before

# shellcheck disable=SC2119 # the game's arguments are optional
start_game
sleep 0.5
press z
sleep 2
press Right
press Right
press Left
sleep 1.5
press F12
sleep 2
press Escape
expect_end "Esc"

count=$(find replays -name '*.krp' | wc -l)
[ "$count" -eq 1 ] || fail "$count files in replays/: $(ls replays)"
file=$(find replays -name '*.krp')
case "$file" in
  replays/[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]-normal-*.krp) ;;
  *) fail "unexpected name $file" ;;
esac

"$sim" --replay "$file" >sim.out 2>sim.err || fail "stage-sim --replay: $(cat sim.err)"
grep -q '"matches":true' sim.out || fail "stage-sim did not say it matches"

size=$(stat -c %s "$file")
cp "$file" flipped.krp
printf '\377' | dd of=flipped.krp bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
cmp -s "$file" flipped.krp && fail "the flip changed nothing"
head -c $((size / 2)) "$file" >half.krp
for bad in flipped.krp half.krp; do
  status=0
  "$sim" --replay "$bad" >/dev/null 2>sim.err || status=$?
  [ "$status" -eq 1 ] || fail "stage-sim --replay $bad ended with $status"
  [ "$(wc -l <sim.err)" -eq 1 ] || fail "stage-sim --replay $bad: not one line: $(cat sim.err)"
done
for bad in flipped.krp half.krp missing.krp; do
  status=0
  SDL_AUDIODRIVER=dummy "$game" --replay "$bad" >/dev/null 2>game.err || status=$?
  [ "$status" -eq 1 ] || fail "kessaria --replay $bad ended with $status"
  [ "$(wc -l <game.err)" -eq 1 ] || fail "kessaria --replay $bad: not one line: $(cat game.err)"
done

launch_game --replay "$file"
# The game was about five seconds long: its replay ends by itself well within the wait.
expect_end "the end of the replay"
cmp -s hisc.sav hisc.before || fail "hisc.sav changed"
[ "$(find replays -name '*.krp' | wc -l)" -eq 1 ] || fail "watching recorded a replay"
echo "recorded, verified, refused when damaged, watched: ok"
