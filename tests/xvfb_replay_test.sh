#!/bin/sh
# Replays with the real game under Xvfb: a short game left with F12, then Esc, leaves one file in
# replays/; stage-sim --replay accepts it (0) and refuses a copy with a byte flipped or cut in
# half (1, one line), and so does kessaria --replay before opening a window; kessaria --replay
# plays the good one to its end by itself and ends with 0, leaving hisc.sav as it was.
# Usage: xvfb_replay_test.sh <kessaria binary> <stage-sim binary> <source folder>
set -eu
if [ "${KESSARIA_IN_XVFB:-}" != 1 ]; then
  KESSARIA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
game=$1
sim=$2
source=$3
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/game.log" ] && cat "$work/game.log" >&2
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
press() {
  xdotool windowfocus --sync "$window" key "$1"
  sleep "${2:-0.3}"
}
# Waits for the game to end; fails unless it ended with status 0.
expect_end() {
  wait_for '! kill -0 "$pid" 2>/dev/null' || fail "$1 did not end the game"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$1: the game ended with status $status"
}

cd "$work"
ln -s "$source/res" res
# A best of 7 in the normal mode: no first play, so Z on the title starts a game at once.
printf 'tovrek\000\007\000\000\000\000\000\000\000' >hisc.sav
cp hisc.sav hisc.before

SDL_AUDIODRIVER=dummy "$game" >game.log 2>&1 &
pid=$!
wait_for 'xdotool search --name "^Kessaria$" >/dev/null' || fail "the title did not start"
window=$(xdotool search --name "^Kessaria$" | head -n 1)
sleep 1.5
press z 2
press Right
press Right
press Left 1.5
press F12 2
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

SDL_AUDIODRIVER=dummy "$game" --replay "$file" >game.log 2>&1 &
pid=$!
expect_end "the end of the replay"
cmp -s hisc.sav hisc.before || fail "hisc.sav changed"
[ "$(find replays -name '*.krp' | wc -l)" -eq 1 ] || fail "watching recorded a replay"
echo "recorded, verified, refused when damaged, watched: ok"
