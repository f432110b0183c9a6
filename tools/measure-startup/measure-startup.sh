#!/bin/sh
# Start-up figures on the project's own art. Usage, from the repository root:
#   tools/measure-startup/measure-startup.sh BUILD_DIR [RUNS]
# BUILD_DIR is a configured build (Release for figures); the script builds kessaria, the
# preload library, bare-present (tools/measure-cpu) and stage-assets-time there. Each run is a
# fresh process:
#  - time from starting the game to its first presented frame (the title's first frame), with
#    the game unchanged: a preloaded library reports the first SDL_RenderPresent and ends it;
#  - the same for bare-present, an empty SDL window with the game's renderer and texture, for
#    scale;
#  - the time LoadStageAssets takes in each mode.
# SDL_VIDEODRIVER / SDL_AUDIODRIVER are passed through (default dummy); under xvfb-run leave
# SDL_VIDEODRIVER unset to measure a real X window.
set -eu
build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-5}
cmake --build "$build" --target kessaria firstframe bare-present stage-assets-time -j2 >/dev/null
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -z "${DISPLAY:-}" ]; then export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"; fi
game=$(cd "$build" && pwd)/kessaria
shim=$(cd "$build" && pwd)/tools/measure-startup/libfirstframe.so
assets=$(cd "$build" && pwd)/tools/measure-startup/stage-assets-time
bare=$(cd "$build" && pwd)/tools/measure-cpu/bare-present
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ln -s "$(pwd)/res" "$tmp/res"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
i=0
while [ "$i" -lt "$runs" ]; do
  printf 'game:         '
  (cd "$tmp" && KESSARIA_T0_NS=$(date +%s%N) LD_PRELOAD="$shim" "$game") 2>&1 | tee -a "$tmp/game.txt"
  printf 'bare-present: '
  KESSARIA_T0_NS=$(date +%s%N) LD_PRELOAD="$shim" "$bare" 2>&1 | tee -a "$tmp/bare.txt"
  i=$((i + 1))
done
# The medians of the runs and their ratio.
median() {
  sed -n 's/^first frame presented after \([0-9.]*\) ms$/\1/p' "$1" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
game_ms=$(median "$tmp/game.txt")
bare_ms=$(median "$tmp/bare.txt")
if [ -n "$game_ms" ] && [ -n "$bare_ms" ]; then
  awk -v g="$game_ms" -v b="$bare_ms" -v n="$runs" \
    'BEGIN { printf "first frame: game %.1f ms, bare-present %.1f ms (medians of %d), ratio %.2fx\n", g, b, n, g / b }'
fi
i=0
while [ "$i" -lt "$runs" ]; do
  "$assets" normal
  "$assets" extra
  i=$((i + 1))
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
