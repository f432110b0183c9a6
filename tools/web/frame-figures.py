#!/usr/bin/env python3
"""The busy stage frame on the desktop and in wasm under node, side by side in one run.

usage: frame-figures.py NATIVE_BENCH WEB_BENCH_JS [NO_SIMD_WEB_BENCH_JS]

Runs bench_frame's stage frames (the widest routines and the base ones) of the desktop build and
of the web build (under node) in turns, a few rounds of many very short repetitions each (a few
milliseconds: on a busy machine a longer one is rarely left to run uninterrupted, and under node
the CPU time is not to be had), and prints the wall time per frame of each (the best
repetition, the one least disturbed by other work, and the median) and the ratios of the best
times. The web build's base
routines are its frame without the SIMD routines; a third program, a web build made with
KESSARIA_WEB_SIMD=OFF, is measured too when given.
"""
import json
import statistics
import subprocess
import sys

ROUNDS = 3
OPTIONS = ["--benchmark_filter=StageFrame", "--benchmark_repetitions=60",
           "--benchmark_min_time=0.003", "--benchmark_format=json"]


def run(command):
    """One run of a benchmark program: [(benchmark name, wall ns per frame, label)]."""
    out = subprocess.run(command + OPTIONS, check=True, capture_output=True, text=True).stdout
    results = []
    for bench in json.loads(out)["benchmarks"]:
        if bench.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[bench.get("time_unit", "ns")]
        results.append((bench.get("run_name", bench["name"]), bench["real_time"] * scale,
                        bench.get("label", "")))
    return results


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[2])
    programs = [("native", [sys.argv[1]]), ("web", ["node", sys.argv[2]])]
    if len(sys.argv) == 4:
        programs.append(("web built without SIMD", ["node", sys.argv[3]]))
    times, labels = {}, {}
    for _ in range(ROUNDS):
        for name, command in programs:
            for bench, ns, label in run(command):
                times.setdefault((name, bench), []).append(ns)
                labels[(name, bench)] = label
    best = {key: min(values) for key, values in times.items()}

    print(f"Busy stage frame, wall time per frame over {ROUNDS} alternating rounds:")
    print(f"  {'build':24} {'benchmark':28} {'routines':14} {'best':>9}    {'median':>9}")
    for (name, bench), ns in best.items():
        label = labels[(name, bench)]
        middle = statistics.median(times[(name, bench)])
        print(f"  {name:24} {bench:28} {label:14} {ns / 1000:9.1f} us {middle / 1000:9.1f} us")

    def ratio(text, a, b):
        if a in best and b in best:
            print(f"  {text:62} {best[a] / best[b]:6.2f}")

    widest = "BM_StageFrame"
    base = "BM_BaseRoutines_StageFrame"
    print("Ratios of the best times:")
    ratio("web SIMD frame / web frame without SIMD (base routines)", ("web", widest),
          ("web", base))
    ratio("web SIMD frame / web build without SIMD", ("web", widest),
          ("web built without SIMD", widest))
    ratio("web SIMD frame / native frame (widest routines; goal <= 2)", ("web", widest),
          ("native", widest))
    ratio("web SIMD frame / native frame with the base routines (SSE2)", ("web", widest),
          ("native", base))
    ratio("web frame without SIMD / native frame (widest routines)", ("web", base),
          ("native", widest))


if __name__ == "__main__":
    main()
