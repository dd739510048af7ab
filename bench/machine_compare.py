#!/usr/bin/env python3
"""Two builds of machine_bench side by side: runs them in turn, round after round, and prints
for every benchmark each build's median frames per second with its spread (lowest and
highest round), and the ratio of the medians together with the spread of the per-round
ratios.

    bench/machine_compare.py BASELINE_BENCH NEW_BENCH [ROUNDS] [FILTER]

e.g. commit 9846e73 (checked out in a worktree of its own with this bench/machine_bench.cpp put in)
against this build:

    bench/machine_compare.py ../wt-vdp-base/build/bench/machine_bench build/bench/machine_bench 7
"""
import json
import statistics
import subprocess
import sys


def run(binary, bench_filter):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=" + bench_filter,
                          "--benchmark_min_time=0.3"], check=True, capture_output=True, text=True)
    result = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if "fps" in b:
            result[b["name"].split("/min_time")[0]] = b["fps"]
    return result


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    base, new = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    bench_filter = sys.argv[4] if len(sys.argv) > 4 else "."
    figures = {}  # name -> ([base fps], [new fps])
    for r in range(rounds):
        for which, binary in ((0, base), (1, new)):
            for name, fps in run(binary, bench_filter).items():
                figures.setdefault(name, ([], []))[which].append(fps)
        print(f"round {r + 1} of {rounds} done", file=sys.stderr)
    print(f"{'benchmark':28} {'baseline fps (min-max)':>28} {'new fps (min-max)':>28} "
          f"{'ratio':>6} {'(min-max)':>12}")
    for name, (b, n) in figures.items():
        if len(b) != len(n) or not b:
            continue
        ratios = [y / x for x, y in zip(b, n)]
        print(f"{name:28} {statistics.median(b):10.0f} ({min(b):7.0f}-{max(b):7.0f}) "
              f"{statistics.median(n):10.0f} ({min(n):7.0f}-{max(n):7.0f}) "
              f"{statistics.median(n) / statistics.median(b):6.2f} "
              f"({min(ratios):4.2f}-{max(ratios):4.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
