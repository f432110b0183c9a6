#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for SECONDS (default 40) on
# its seed corpus, JOBS of them at once (default 2: three targets, about 80 s in all on two
# cores); exits non-zero when any of them crashed, after all have run.
set -eu
SECONDS_EACH="${1:-40}"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
JOBS="${JOBS:-2}"
TARGETS="archive_open lz_decode replay_read"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DKESSARIA_FUZZ=ON -DKESSARIA_TESTS=OFF \
  -DKESSARIA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >/dev/null
# shellcheck disable=SC2046,SC2086
cmake --build "$BUILD" --target $(printf 'fuzz_%s ' $TARGETS) -j"$JOBS"

# Runs one target; its status goes to $BUILD/fuzz-<target>.status.
fuzz() {
  target=$1
  work="$BUILD/corpus/$target"
  mkdir -p "$work"
  # New inputs go to the work corpus; the committed seeds are only read.
  status=0
  "$BUILD/fuzz/fuzz_$target" "$work" "$ROOT/fuzz/corpus/$target" \
    -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/crash-$target-" -print_final_stats=1 >"$BUILD/fuzz-$target.log" 2>&1 ||
    status=$?
  echo "$status" >"$BUILD/fuzz-$target.status"
}

# Each fuzzer is one process on one core: JOBS of them run side by side, in rounds.
rm -f "$BUILD"/fuzz-*.status
running=0
for target in $TARGETS; do
  echo "== fuzz_$target for ${SECONDS_EACH}s"
  fuzz "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait
    running=0
  fi
done
wait

failed=""
for target in $TARGETS; do
  echo "== fuzz_$target"
  tail -n 12 "$BUILD/fuzz-$target.log"
  status=$(cat "$BUILD/fuzz-$target.status" 2>/dev/null || echo missing)
  if [ "$status" != 0 ]; then
    echo "fuzz_$target failed with status $status (log: $BUILD/fuzz-$target.log)"
    failed="$failed $target"
  fi
done
[ -z "$failed" ] || exit 1
echo "fuzzers: no crash"
