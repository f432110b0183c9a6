#!/bin/sh
# CPU, frame pacing and peak memory of the game against a bare SDL present loop, side by side
# in one run. Usage, from the repository root:
#   tools/measure-cpu/measure-cpu.sh BUILD_DIR [SECONDS]
# BUILD_DIR is a configured build; the script builds kessaria, bare-present and the framelog
# preload library there. Without a DISPLAY it runs itself on an Xvfb screen (tools/with-xvfb.sh).
# Three runs, each a fresh process timed for SECONDS (default 10) after a settling time:
#  - bare-present: the game's window, renderer and 640x480 texture upload at 60 Hz, nothing drawn;
#  - the game at its title;
#  - the game during a game of the stage, started with Return and played by xdotool key presses
#    (Z, X, C in turn, so items keep being caught and missed).
# For each: whole-process CPU (user + system, all threads; the X server is not counted), the
# achieved frames per second, frame-start jitter against a 60 Hz grid (see frame_log.c), stalls
# that restarted the schedule, and the peak resident memory. Then the game/bare ratios.
# KESSARIA_GAME names another game binary to measure instead of BUILD_DIR's (an older build).
set -eu
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../with-xvfb.sh" -s "-screen 0 1024x768x24" "$0" "$@"
fi
build=${1:?usage: $0 BUILD_DIR [SECONDS]}
seconds=${2:-10}
cmake --build "$build" --target kessaria bare-present framelog -j2 >/dev/null
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export KESSARIA_MEASURE_FRAMES=$((seconds * 60))
root=$(cd "$build" && pwd)
game=${KESSARIA_GAME:-$root/kessaria}
bare=$root/tools/measure-cpu/bare-present
shim=$root/tools/measure-cpu/libframelog.so
tmp=$(mktemp -d)
pid=
presser=
cleanup() {
  if [ -n "$presser" ]; then kill "$presser" 2>/dev/null || true; fi
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
ln -s "$(pwd)/res" "$tmp/res"

# Waits up to 10 s for a window of that exact name; prints its id.
window_of() {
  i=0
  until xdotool search --name "^$1\$" >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -ge 100 ]; then echo "measure-cpu: no window '$1'" >&2; exit 1; fi
    sleep 0.1
  done
  xdotool search --name "^$1\$" | head -n 1
}
key() { xdotool windowfocus --sync "$1" key "$2" 2>/dev/null || true; }
# Starts the timed frames of $pid and waits for it to end with its report line in $1.
measure() {
  kill -USR1 "$pid"
  wait "$pid" || true
  pid=
  grep -q '^frames=' "$1" || { echo "measure-cpu: no figures in $1" >&2; cat "$1" >&2; exit 1; }
}
report() { grep '^frames=' "$1"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
settle=3

LD_PRELOAD=$shim "$bare" >"$tmp/bare.log" 2>&1 &
pid=$!
window_of bare-present >/dev/null
sleep "$settle"
measure "$tmp/bare.log"
bare_line=$(report "$tmp/bare.log")
echo "bare-present: $bare_line"

(cd "$tmp" && LD_PRELOAD=$shim exec "$game") >"$tmp/title.log" 2>&1 &
pid=$!
window_of Kessaria >/dev/null
sleep "$settle"
measure "$tmp/title.log"
title_line=$(report "$tmp/title.log")
echo "game, title:  $title_line"

(cd "$tmp" && LD_PRELOAD=$shim exec "$game") >"$tmp/stage.log" 2>&1 &
pid=$!
window=$(window_of Kessaria)
sleep 1
key "$window" Return  # the how-to page on a first play, or the game
sleep 1.5
key "$window" Return
sleep 1.5
key "$window" Return
sleep "$settle"
(while :; do for k in z x c x; do key "$window" "$k"; sleep 0.25; done; done) &
presser=$!
measure "$tmp/stage.log"
stage_line=$(report "$tmp/stage.log")
kill "$presser" 2>/dev/null || true
presser=
echo "game, stage:  $stage_line"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p" | tr -d '%'; }
for scene in title stage; do
  line=$title_line
  [ "$scene" = stage ] && line=$stage_line
  awk -v s="$scene" -v gc="$(field "$line" cpu)" -v bc="$(field "$bare_line" cpu)" \
    -v gm="$(field "$line" peak_rss_kb)" -v bm="$(field "$bare_line" peak_rss_kb)" \
    -v fps="$(field "$line" fps)" -v p99="$(field "$line" p99_us)" \
    'BEGIN { printf "%s: CPU ratio %.2fx (%.1f%% / %.1f%%), peak memory %+.1f MB (%.1f MB / %.1f MB), %.2f fps, jitter p99 %.2f ms\n",
             s, gc / bc, gc, bc, (gm - bm) / 1024, gm / 1024, bm / 1024, fps, p99 / 1000 }'
done
