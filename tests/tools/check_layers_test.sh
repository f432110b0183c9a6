#!/bin/sh
# The include check on a copy of the tree: it passes on the tree as it is, and fails, naming the
# file and the line, on an include planted up the order, one across a row of side-by-side rooms,
# one into another room's sub-folder, one up the order of the platform's sub-folders (straight,
# or through a top header that includes a sub-folder), and on a room or a platform sub-folder
# the map does not place.
# Usage: check_layers_test.sh <source folder>
set -u
SRC=$1
. "$(dirname "$0")/../support/temp_folder.sh"

fresh() {
  rm -rf "$T/tree"
  mkdir -p "$T/tree/docs"
  cp -R "$SRC/src" "$T/tree/src"
  cp "$SRC/docs/map.md" "$T/tree/docs/map.md"
}
check() {
  python3 "$SRC/tools/ci/check-layers.py" "$T/tree" >"$T/out" 2>&1
}

fresh
check || { cat "$T/out"; fail "the tree as it is does not pass"; }

# plant <file> <include> <expected text>: the check fails and names <file>:<its new last line>.
plant() {
  fresh
  printf '#include "%s"\n' "$2" >>"$T/tree/$1"
  line=$(wc -l <"$T/tree/$1" | tr -d ' ')
  if check; then fail "$2 planted in $1 passed"; fi
  grep -q "^$1:$line: includes $2, $3" "$T/out" || { cat "$T/out"; fail "$2 in $1 not named"; }
}
plant src/files/whole_file.cpp app/start_up.h "which runs up the order"
plant src/drawing/canvas.h platform/screen.h "which runs up the order"
plant src/stage/stage_tick.cpp title/title.h "across a row"
plant src/stage/stage_render.cpp platform/screen/overlay.h "inside platform's own sub-folder"
plant src/platform/time/clock.cpp platform/system/stop_signal.h "which runs up platform's order"
plant src/platform/scripted/scripted.cpp platform/sound/effect_mix.h \
  "which runs up platform's order"
plant src/platform/run/run_flags.cpp platform/touch.h \
  "through platform/screen/scaling.h, which runs up platform's order"

# A folder of src/ that the map leaves out is reported, so a new room cannot skip the check.
fresh
mkdir "$T/tree/src/newroom"
if check; then fail "a room missing from the map passed"; fi
grep -q "^src/newroom/: a room that docs/map.md does not place" "$T/out" || fail "new room not named"

# So is a sub-folder of the platform that its order leaves out.
fresh
mkdir "$T/tree/src/platform/newfolder"
printf '// A unit.\n' >"$T/tree/src/platform/newfolder/unit.cpp"
if check; then fail "a platform sub-folder missing from the map passed"; fi
grep -q "^src/platform/newfolder/: a sub-folder that docs/map.md does not place" "$T/out" ||
  fail "new platform sub-folder not named"
echo "ok"
