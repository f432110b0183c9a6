#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for SECONDS (default 40;
# three targets, about two minutes in all) on its seed corpus; exits non-zero on the first crash.
set -eu
SECONDS_EACH="${1:-40}"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
JOBS="${JOBS:-2}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DKESSARIA_FUZZ=ON -DKESSARIA_TESTS=OFF \
  -DKESSARIA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$BUILD" --target fuzz_archive_open fuzz_lz_decode fuzz_replay_read -j"$JOBS"

for target in archive_open lz_decode replay_read; do
  work="$BUILD/corpus/$target"
  mkdir -p "$work"
  echo "== fuzz_$target for ${SECONDS_EACH}s"
  # New inputs go to the work corpus; the committed seeds are only read.
  status=0
  "$BUILD/fuzz/fuzz_$target" "$work" "$ROOT/fuzz/corpus/$target" \
    -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/crash-$target-" -print_final_stats=1 >"$BUILD/fuzz-$target.log" 2>&1 ||
    status=$?
  tail -n 12 "$BUILD/fuzz-$target.log"
  [ "$status" -eq 0 ] || { echo "fuzz_$target failed (log: $BUILD/fuzz-$target.log)"; exit 1; }
done
echo "fuzzers: no crash"
